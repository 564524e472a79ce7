/*
 * Compiles a mask into a list of tokens once, then tests names against that list. The constructor
 * reads the mask by code point and decides where a set ends and whether a bracket stands for
 * itself. Matches walks tokens and name side by side, asking TokenMatches about single characters
 * and handling '*' itself. A matcher keeps no state between calls to Matches, so one object can
 * serve many names.
 */
#include "core/MaskMatch.h"

#include <QChar>

namespace {

// Folds one code point to one code point, so a character whose full folding is longer, such as the
// German sharp s, does not match "ss".
char32_t Fold(char32_t Ch)
{
    return QChar::toCaseFolded(Ch);
}

} // namespace

TMaskMatcher::TMaskMatcher(const QString &Mask)
{
    const QList<uint> m = Mask.toUcs4();
    const qsizetype len = m.size();
    qsizetype i = 0;
    while (i < len) {
        const char32_t ch = m[i];
        TToken tok;
        if (ch == U'*') {
            tok.Kind = TToken::AnyRun;
            ++i;
        } else if (ch == U'?') {
            tok.Kind = TToken::AnyChar;
            ++i;
        } else if (ch == U'[') {
            qsizetype j = i + 1;
            bool negated = false;
            if (j < len && m[j] == U'!') {
                negated = true;
                ++j;
            }
            // The closing bracket; a ']' in first place is a member.
            qsizetype close = (j < len && m[j] == U']') ? j + 1 : j;
            while (close < len && m[close] != U']')
                ++close;
            // Without a closing bracket just the '[' becomes a literal and reading resumes right
            // after it, so "[a*" gives '[', 'a' and a run.
            if (close >= len) {
                tok.Kind = TToken::Literal;
                tok.Ch = Fold(ch);
                ++i;
            } else {
                tok.Kind = TToken::Set;
                tok.Negated = negated;
                qsizetype k = j;
                while (k < close) {
                    const char32_t lo = m[k];
                    // The upper end must lie before the closing bracket, so in "[a-]" both 'a' and
                    // '-' are plain members.
                    if (k + 2 < close && m[k + 1] == U'-') {
                        tok.Ranges.append({lo, char32_t(m[k + 2])});
                        k += 3;
                    } else {
                        tok.Ranges.append({lo, lo});
                        ++k;
                    }
                }
                i = close + 1;
            }
        } else {
            tok.Kind = TToken::Literal;
            tok.Ch = Fold(ch);
            ++i;
        }
        // Runs of '*' mean the same as one.
        if (tok.Kind == TToken::AnyRun && !FTokens.isEmpty() && FTokens.last().Kind == TToken::AnyRun)
            continue;
        FTokens.append(std::move(tok));
    }
}

bool TMaskMatcher::TokenMatches(const TToken &Token, char32_t Ch)
{
    switch (Token.Kind) {
    case TToken::AnyChar:
        return true;
    case TToken::Literal:
        return Fold(Ch) == Token.Ch;
    case TToken::Set: {
        // Range ends are stored as written, not folded, so the character is tried in several case
        // forms: 'b' is found in "[A-C]" as 'B'. Negation is applied after all forms, so "[!A-C]"
        // refuses 'b' too.
        const char32_t forms[] = {Ch, Fold(Ch), QChar::toLower(Ch), QChar::toUpper(Ch)};
        bool in = false;
        for (const auto &r : Token.Ranges) {
            for (char32_t c : forms) {
                if (c >= r.first && c <= r.second) {
                    in = true;
                    break;
                }
            }
            if (in)
                break;
        }
        return in != Token.Negated;
    }
    case TToken::AnyRun:
        break;
    }
    return false;
}

bool TMaskMatcher::Matches(const QString &Name) const
{
    const QList<uint> s = Name.toUcs4();
    const qsizetype nt = FTokens.size(), ns = s.size();
    qsizetype t = 0, n = 0;
    qsizetype starT = -1, starN = 0;
    // Greedy walk with a single backtrack point at the last '*': every other
    // token takes exactly one character, so this is linear per star position.
    while (n < ns) {
        if (t < nt && FTokens[t].Kind == TToken::AnyRun) {
            starT = t++;
            starN = n;
            continue;
        }
        if (t < nt && TokenMatches(FTokens[t], s[n])) {
            ++t;
            ++n;
            continue;
        }
        // Let the last '*' swallow one more character and retry the tokens after it. With "*ab" on
        // "aab", 'b' fails at index 1, so the walk restarts with 'a' at index 1 and succeeds.
        if (starT >= 0) {
            t = starT + 1;
            n = ++starN;
            continue;
        }
        return false;
    }
    // The name is used up, so the tokens left over must all be runs, which can match nothing:
    // "abc*" accepts "abc", "abc?" does not.
    while (t < nt && FTokens[t].Kind == TToken::AnyRun)
        ++t;
    return t == nt;
}

bool MatchesMask(const QString &Name, const QString &Mask)
{
    return TMaskMatcher(Mask).Matches(Name);
}
