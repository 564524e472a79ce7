#pragma once

// The remove method: deletes characters from the working text of each item
// by one of nine kinds: a range of positions, a pattern, diacritics, word
// characters, non-word characters, capital letters, small letters, the
// characters of a list, or digits.
//
// Also the plain and wildcard pattern removal the remove-pattern method
// shares (RemovePatternParts).
//
// Characters are code points; a combining mark (U+0300 to U+036F) travels
// with the character before it. In regular-expression mode positions count
// bytes of the UTF-8 text; a byte range that cuts a character keeps the
// text valid (the cut moves to that character's start).
//
// Safety: a regular expression that does not compile, or that hits PCRE2's
// match limit, gives the item 117 and never leaves Apply as an exception.
// Position numbers beyond 32 bits read as the largest one (to the end).

#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

enum class TRemoveType : quint8
{
    Position = 0,      // "position"
    Pattern = 1,       // "pattern"
    Diacritics = 2,    // "diacritics"
    WordChars = 3,     // "wordchars"
    NonWordChars = 4,  // "nonwordchars"
    UpperCase = 5,     // "uppercase"
    LowerCase = 6,     // "lowercase"
    CharList = 7,      // "charlist"
    Numbers = 8        // "numbers"
};

QString RemoveTypeToStr(TRemoveType Value);
// Exact comparison; any other text (also an empty one) gives Position.
TRemoveType StrToRemoveType(const QString &Text);

// Removes every part of Pattern from the working text of each item whose
// condition matches. Pattern is normalised once and cut at '/' and '\';
// a '*' anywhere makes every part a wildcard span. Unbalanced tags give
// the matching items 116 (first error wins) and remove nothing.
void RemovePatternParts(const TRenInfoList &Items, TBatchMethodCondition &Condition, const QString &Pattern,
                        bool CaseSensitive, TApplyTo ApplyTo);

class TBatchMethodRemove : public TBatchMethod
{
public:
    TBatchMethodRemove() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return Start + u':' + Count; }

    TRemoveType RemoveType = TRemoveType::Position;
    QString Start = QStringLiteral("1");   // first position: a number or a text to find; tags allowed
    QString Count = QStringLiteral("1");   // a number, or a text the range runs up to; tags allowed
    QString Pattern;                       // kind "pattern"; tags allowed unless RegularExpressions
    QString CharList;                      // kind "charlist": every character of it is removed
    bool Backwards = false;                // positions counted from the end
    bool CaseSensitive = false;
    TApplyTo ApplyTo = TApplyTo::Name;
    bool RegularExpressions = false;
};
