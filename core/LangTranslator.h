#pragma once

// A QTranslator that serves window texts from the current language's
// catalogue (TLang), looked up by their English text. Install one with
// TLangTranslator::Install(); every language switch then re-installs it,
// which sends QEvent::LanguageChange so open windows retranslate.

#include <QTranslator>

class TLangTranslator : public QTranslator {
    Q_OBJECT
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char *disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override;

    // Creates the application's translator once (owned by the application).
    static void Install();
    // Re-installs it after a language switch; nothing when none is installed.
    static void Retranslate();

    // Window texts by what they show: each text given out (by translate or
    // through Remember) maps back to its English source, so a window can set
    // its texts again in another language. Empty for a text never given out.
    static void Remember(const QString &Shown, const QString &English);
    static QString SourceOf(const QString &Shown);
    // The current-language text of English (English itself when there is none).
    static QString Text(const QString &English);
};
