#pragma once

// The replace method: replaces one search text, which may list several
// alternatives separated by '/' or '\', by one replacement, optionally only
// its N-th occurrence. Three modes: plain text, wildcard (a '*' anywhere in
// the search text) and one regular expression.
//
// Also the replacement step the list-replace method shares.
//
// Safety: a replacement never builds a working text longer than
// MaxReplaceResultLength; such an item gets 104 "Filename too long" and
// keeps its name. Regular-expression errors (an expression that does not
// compile, or PCRE2 giving up on a text) give the item 117 and never leave
// Apply as an exception.

#include "engine/BatchMethod.h"

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <memory>

class TRegex;

// Longest working text (UTF-16 units) a replacement may build: far beyond
// any file name, small enough that a runaway pattern costs nothing.
inline constexpr qsizetype MaxReplaceResultLength = 64 * 1024;

enum class TReplaceMode : quint8
{
    Plain,
    Wildcard,
    Regex
};

// In a regular-expression replacement "\n" (n a digit) stands for "$n".
QString RegexReplacementText(const QString &Replacement);

// Compiled expressions of one Apply, so that a search text without tags is
// compiled once, not once per item. Holds at most a few hundred; when tags
// make every item's expression different it starts over.
class TRegexCache
{
public:
    TRegexCache();
    ~TRegexCache();
    TRegex &Get(const QString &Expression, bool CaseInsensitive);

private:
    QHash<QString, std::shared_ptr<TRegex>> FItems;
};

// One replacement step on Text: Search (already expanded, not empty) by
// Replacement (expanded; for Regex already through RegexReplacementText).
// Plain: ReplaceTextOccurrences with Occurrence (0 = every one). Wildcard:
// ApplyWildcardPattern (Occurrence not used). Regex: the occurrence-wise
// replacement of TRegex with $n substitution, case-insensitive unless
// CaseSensitive. Returns false, leaving Text unchanged, when the result
// would be longer than MaxReplaceResultLength. Raises ERegexError.
bool ReplaceSearchPart(QString &Text, const QString &Search, const QString &Replacement, TReplaceMode Mode,
                       bool CaseSensitive, int Occurrence, TRegexCache &Cache);

class TBatchMethodReplace : public TBatchMethod
{
public:
    TBatchMethodReplace() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return Replace + u':' + ReplaceWith; }

    QString Replace;                 // search text; alternatives by '/' or '\'; tags allowed
    QString ReplaceWith;             // replacement; tags allowed; "$n" / "\n" groups in regex mode
    bool CaseSensitive = false;
    TApplyTo ApplyTo = TApplyTo::Name;
    bool RegularExpressions = false;
    qint32 Occurrence = 0;           // 0 = every occurrence; N > 0 = only the N-th
};
