#pragma once

// The tag language of patterns: "<Name>", "<Inc Nr:1>", "<Date:yyyy-mm-dd>".
//
// A tag runs from a '<' to the next '>'. Its name is the text up to the first
// ':' (matched case-insensitively once the pattern is normalised), its
// parameters are the rest split at ':' with '"' quoting. Names that are not
// registered fall back to the part after their first space and then to the
// item's metadata. Every value loses the characters a file name may not hold.
//
// Callers normalise and validate a pattern once per method application, then
// expand it per item. Expand keeps the split form of recent patterns, so a
// pattern is parsed once, not once per item; Prepare hands that form out to
// callers that want to hold it themselves.

#include "engine/TagFormatHelpers.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class TRenInfo;
class TTagParser;

// A tag's value routine. Result starts empty; Index is the item's 0-based
// position in the list the calling method processes. A parameter that cannot
// be used is reported by throwing (ETagError or any std::exception).
using TTagHandler = void (*)(TTagParser &Parser, QString &Result, const QStringList &Params, qint32 Index,
                             TRenInfo &Item);

// What a tag keeps between the items of one prepared pattern (its
// parameters read once), filled on first use.
struct TTagPartCache
{
    TTagDateFormat Date;
    bool CounterReady = false;
    qint64 CounterStart = 0, CounterStep = 0, CounterStartLength = 1;
    qint64 WidthForCount = -1;  // the item count CounterWidth was taken for
    int CounterWidth = 0;
};

// A faster form of a tag's handler for long lists: appends the same value
// to Out instead of returning it. It may append part of a value before it
// throws; the parser cuts that off again.
using TTagAppender = void (*)(
    TTagParser &Parser, QString &Out, const QStringList &Params, TTagPartCache &Cache, qint32 Index, TRenInfo &Item);

struct TTagMethod
{
    TTagHandler Handler = nullptr;
    bool FormatWithFirstParam = false; // zero-pad the value by the first parameter afterwards
    TTagAppender Appender = nullptr;  // when set, Expand takes it in place of Handler
};

// A normalised pattern split into literal text and tags, with each tag's name
// already looked up. Cheap to copy (implicitly shared texts).
class TTagPattern
{
public:
    bool HasTags() const { return FHasTags; }
    const QString &Source() const { return FSource; }

private:
    friend class TTagParser;
    enum TLookup : unsigned char {
        lkLiteral,  // plain text
        lkTag,      // registered name
        lkSubTag,   // name with a space whose part after the first space is registered
        lkMeta,     // no space, not registered: metadata under the whole name
        lkMetaBoth, // with a space, neither part registered: metadata, whole name then the part
    };
    struct TPart
    {
        TLookup Lookup = lkLiteral;
        QString Text;   // the literal text, or the whole tag text with its brackets
        QString Name;   // tag name as written (lower case after normalising)
        QString SubName; // the part after the first space
        QStringList Params;
        TTagMethod Method; // lkTag, lkSubTag
        qint8 PadWidth = 0;  // the zero padding the first parameter asks for
        mutable TTagPartCache Cache;
    };
    std::vector<TPart> FParts;
    QString FSource;
    bool FHasTags = false;
};

class TTagParser
{
public:
    TTagParser(); // registers every tag
    TTagParser(const TTagParser &) = delete;
    TTagParser &operator=(const TTagParser &) = delete;

    // Registers Name (lower case); with AlsoWithoutSpaces a name holding
    // spaces is registered a second time with every space removed.
    void AddTag(const QString &Name, TTagHandler Handler, bool AlsoWithoutSpaces, bool FormatWithFirstParam);

    // Tag names to lower case, characters below 32 dropped; clears UsedValues.
    QString Normalize(const QString &Pattern);
    // 100 when the pattern is empty or its '<' and '>' counts match, else 116.
    static qint32 Validate(const QString &Pattern);

    // The normalised pattern with every tag replaced by its value for Item.
    QString Expand(const QString &Pattern, qint32 Index, TRenInfo &Item);
    QString Expand(const TTagPattern &Pattern, qint32 Index, TRenInfo &Item);
    // Splits a normalised pattern once for many Expand calls.
    TTagPattern Prepare(const QString &Pattern) const;
    // The expansion appended to Out.
    void ExpandInto(QString &Out, const TTagPattern &Pattern, qint32 Index, TRenInfo &Item);
    // Registers Appender beside the handler of Name (and of Name without
    // spaces when that is the same tag).
    void SetAppender(const QString &Name, TTagAppender Appender);

    // One tag's value, with the fallbacks, post-format and replacement of
    // invalid characters. Throws what the handler throws.
    QString EvaluateTag(const QString &Name, const QStringList &Params, qint32 Index, TRenInfo &Item);
    // The metadata value of Name; with parameters, date and time keys are formatted.
    QString EvaluateMetadataTag(const QString &Name, const QStringList &Params, TRenInfo &Item);

    // Splits "<name:p1:p2>" (brackets included) into name and parameters.
    static void SplitTag(const QString &TagText, QString &Name, QStringList &Params);

    const TTagMethod *FindTag(const QString &Name) const;
    QStringList TagNames() const; // every registered key
    qsizetype TagCount() const { return FTags.size(); }

    // Values the "rand" tag handed out since the last Normalize.
    QStringList &UsedValues() { return FUsedValues; }
    // Number format with '.' as decimal and ',' as thousands separator.
    const QLocale &FormatSettings() const { return FFormatSettings; }
    // The last date the date tags took apart.
    TDatePartsMemo &DateMemo() { return FDateMemo; }

private:
    QString EvaluatePart(const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item);
    // The value before its post-format; PostFormat says whether it gets one.
    QString RawValue(const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item, bool &PostFormat);
    void AppendPart(QString &Out, const TTagPattern::TPart &Part, qint32 Index, TRenInfo &Item);
    TTagPattern::TPart ResolveTag(const QString &TagText) const;
    std::shared_ptr<const TTagPattern> Cached(const QString &Pattern);

    QHash<QString, TTagMethod> FTags;
    QStringList FUsedValues;
    QLocale FFormatSettings;
    QHash<QString, std::shared_ptr<const TTagPattern>> FPrepared; // recent patterns of Expand(QString)
    TDatePartsMemo FDateMemo;
    QString FBuffer;  // reused by Expand for every name it builds
    bool FBufferInUse = false;  // a tag expanding a pattern of its own takes a fresh one
};

// The process-wide parser, created on first use or by TagParserInit.
TTagParser &TagParser();
void TagParserInit();
void TagParserFinal();

// Zero-pads Value to the width that FirstParam asks for: a digit 1 to 9, or a
// run of 1 to 10 zeros (its length). Widths count UTF-8 bytes; never cuts.
QString ApplyZeroPadFormat(const QString &Value, const QString &FirstParam);
// That width; 0 when FirstParam asks for none.
int ZeroPadWidth(const QString &FirstParam);

// Replaces each of the nine characters names may not hold by the setting
// "rename.replacechar" and drops control characters (U+0000-U+001F, U+007F).
QString ReplaceInvalidChars(const QString &Value);
