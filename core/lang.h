#pragma once

// The message catalogue and the user-interface language.
//
// Every user-facing text of the program's logic is a named catalogue entry
// with a built-in English text. Other languages come from gettext .mo files
// in the program's "Lang" folder (de.mo, pt_br.mo; the letter case of the
// names does not matter). An entry is found in a catalogue by its context
// "lang.<name>" or else by its English text as msgid. A translation whose
// format placeholders (%s, %d, %0:s ...) differ from the English text's is
// not used: the English text stands instead, so a filled text never reads a
// missing argument.

#include <QMap>
#include <QString>
#include <QStringList>
#include <string_view>

// The current-language text of one catalogue entry, named as in the
// catalogue without its module prefix: LangText("err_100") is "OK" in English.
// An unknown name gives the name itself.
QString LangText(std::string_view name);

// The built-in English text of an entry; empty for an unknown name.
QString LangEnglishText(std::string_view name);

// The names of every catalogue entry, in catalogue order.
QStringList LangEntryNames();

// Fills a catalogue text the way Pascal's Format does: %s, %d, %u, %x, %f ...
// each take the next argument; "%1:s" takes argument 1 (0-based) and the
// ones after it continue from there; "-", a width and ".precision" pad or cut
// as Format does; "%%" is a percent sign. The arguments are texts; %d with a
// precision pads the digits with zeros. A placeholder without an argument,
// or one that cannot be read, stays in the text as written.
QString FormatText(const QString &fmt, const QStringList &args);

// The placeholders of a format text as a sorted list of "index:kind" (kind
// s, d for integers, f for floating point, p, or "?" plus the raw text of a
// placeholder that is not understood). Two texts fill the same way when
// their signatures are equal.
QStringList FormatSignature(const QString &fmt);

class TLang {
public:
    // The installed languages as "code=name", sorted by name; built once.
    static const QStringList &Languages();
    // A fresh list from the catalogue files in the "Lang" folder.
    static QStringList GetLanguageList();

    // Switches every catalogue text to the language of Code. "en" returns
    // to the built-in English. A missing catalogue leaves the texts as they
    // were; a malformed one is refused with Error set and leaves them too.
    // The code is remembered in every case. Returns false on a refusal or a
    // missing file.
    static bool SetLanguage(const QString &Code, QString *Error = nullptr);

    // True before any switch and for exactly "en".
    static bool IsEnglish();
    static QString CurrentLanguage();

    // Status texts read the catalogue when they are shown, so there is no
    // table to refill; kept for callers that refresh after a switch.
    static void RefreshErrorTexts();

    // Language code -> English language name (285 entries).
    static const QMap<QString, QString> &BuildLanguageNames();

    // The translation of any English text of the current catalogue (window
    // texts), with the same placeholder check; empty when there is none.
    // The "Lang/sys" catalogue of the language is searched second.
    static QString TranslateText(const QString &English);

    // Forgets the language list and returns to English (tests).
    static void Reset();
};
