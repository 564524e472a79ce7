#pragma once

#include <QString>
#include <QList>

// File-mask matching, case-insensitive: '?' one character, '*' any run of
// characters, "[abc]" a set, "[a-c]" a range, "[!...]" a negated set. There
// is no escape character. A ']' right after "[" or "[!" is a member of the
// set; a '[' without its closing ']' stands for itself, so names such as
// "photo [1" can still be matched. Characters are code points, not UTF-16 units.
class TMaskMatcher
{
public:
    explicit TMaskMatcher(const QString &Mask);
    bool Matches(const QString &Name) const;

private:
    struct TToken
    {
        enum TKind { Literal, AnyChar, AnyRun, Set } Kind = Literal;
        char32_t Ch = 0;                            // Literal: case-folded
        bool Negated = false;                       // Set
        QList<std::pair<char32_t, char32_t>> Ranges; // Set: inclusive ranges
    };
    QList<TToken> FTokens;

    static bool TokenMatches(const TToken &Token, char32_t Ch);
};

// One-off match of Name against Mask (see TMaskMatcher).
bool MatchesMask(const QString &Name, const QString &Mask);
