#pragma once

// Regular expressions of the rename methods and conditions, on PCRE2 through
// QRegularExpression. The class keeps the calling style the methods expect
// (set an expression, Exec, ExecNext, MatchPos/MatchLen/Match, Substitute)
// and adds the two N-th-match replacements.
//
// Positions are 0-based offsets into the QString (UTF-16 units).
//
// Errors: an expression that does not compile raises ERegexError with a text
// beginning "TRegExpr compile: " (the methods strip that prefix before they
// store the message); a match that hits PCRE2's match or depth limit (a
// pattern with catastrophic backtracking) raises ERegexError beginning
// "TRegExpr exec: ", so no pattern can hang the preview.
//
// $n substitution (Substitute, and the replacements with Substitute set):
//   $0 and $&      the whole match
//   $n, ${n}       group n; "$12" takes as many digits as still name an
//                  existing group ("$10" with one group is group 1 and "0");
//                  a group that did not take part gives an empty text
//   \$ and \\      a literal "$" and "\"
// Anything else, a "$" before other characters included, is copied as is.

#include "platform/Exceptions.h"

#include <QRegularExpression>
#include <QString>

class ERegexError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

// Prefixes of the two kinds of error text.
inline constexpr const char *RegexCompileErrorPrefix = "TRegExpr compile: ";
inline constexpr const char *RegexExecErrorPrefix = "TRegExpr exec: ";

// The error text without its "TRegExpr compile: " prefix, as most methods store it.
QString StripRegexCompilePrefix(const QString &Message);

class TRegex
{
public:
    TRegex() = default;
    explicit TRegex(const QString &Expression, bool CaseInsensitive = false);

    QString Expression() const { return FExpression; }
    void SetExpression(const QString &Value);
    bool ModifierI() const { return FCaseInsensitive; }
    void SetModifierI(bool Value);

    // Compiles now; raises ERegexError when the expression is invalid.
    // Exec and the replacements compile on first use by themselves.
    void Compile();
    // Compiles without raising: true when the expression is valid.
    bool IsValid();
    QString ErrorText();   // empty when valid

    // Searches Input from its start (or from Offset); true on a match.
    bool Exec(const QString &Input);
    bool ExecPos(const QString &Input, qsizetype Offset);
    // The next match after the last one (an empty match moves on by one character).
    bool ExecNext();

    // Facts of the last match.
    int SubExprMatchCount() const;           // number of groups of the expression
    qsizetype MatchPos(int Group = 0) const; // -1 when the group did not match
    qsizetype MatchLen(int Group = 0) const; // -1 when the group did not match
    QString Match(int Group = 0) const;

    // Template with the groups of the last match filled in.
    QString Substitute(const QString &Template) const;

    // Every match replaced (Substitute: with $n filled in per match).
    QString Replace(const QString &Input, const QString &Replacement, bool UseSubstitution);
    // Only the match with the 0-based number N replaced.
    QString ReplaceNth(const QString &Input, const QString &Replacement, int N, bool UseSubstitution);
    // Every match when N is 0, else only the match with the 1-based number N.
    QString ReplaceOccurrence(const QString &Input, const QString &Replacement, bool UseSubstitution,
                              int N);

    // Text with every regular-expression metacharacter escaped.
    static QString QuoteMeta(const QString &Text);

private:
    enum class TReplaceMode { All, Nth, Occurrence };
    QString ReplaceWalk(const QString &Input, const QString &Replacement, bool UseSubstitution,
                        int Wanted, TReplaceMode Mode);
    const QRegularExpression &Compiled();
    static QString SubstituteMatch(const QRegularExpressionMatch &Match, int GroupCount,
                                   const QString &Template);
    [[noreturn]] void RaiseExecError() const;

    QString FExpression;
    bool FCaseInsensitive = false;
    bool FCompiled = false;
    QRegularExpression FRegex;
    QRegularExpressionMatch FMatch;
    QRegularExpressionMatchIterator FIterator;
    bool FHasIterator = false;
    qsizetype FSubjectSize = 0;
};
