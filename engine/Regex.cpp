/*
 * Wraps QRegularExpression with delayed compilation, stepwise matching and replacement templates.
 * A new expression or case flag only marks the pattern as stale; Compiled builds it when next
 * needed and raises ERegexError if it is invalid. ExecPos starts a search and ExecNext continues
 * it, both leaving the current match in FMatch for the Match functions and Substitute to read. The
 * Replace functions share ReplaceWalk, which uses an iterator of its own and so leaves FMatch
 * alone. A match given up at a PCRE2 limit raises an error instead of passing for no match.
 */
#include "engine/Regex.h"

QString StripRegexCompilePrefix(const QString &Message)
{
    const QString prefix = QString::fromLatin1(RegexCompileErrorPrefix);
    return Message.startsWith(prefix) ? Message.mid(prefix.size()) : Message;
}

TRegex::TRegex(const QString &Expression, bool CaseInsensitive)
    : FExpression(Expression), FCaseInsensitive(CaseInsensitive)
{
}

void TRegex::SetExpression(const QString &Value)
{
    FExpression = Value;
    FCompiled = false;
    // The iterator belongs to the old pattern, so ExecNext returns false until the next Exec.
    // FMatch still holds the last match found.
    FHasIterator = false;
}

void TRegex::SetModifierI(bool Value)
{
    FCaseInsensitive = Value;
    FCompiled = false;
    FHasIterator = false;
}

const QRegularExpression &TRegex::Compiled()
{
    if (!FCompiled) {
        // '.' matches line breaks too, as the methods' expressions always did;
        // Unicode properties make \w, \d and \b work for accented names.
        QRegularExpression::PatternOptions options =
            QRegularExpression::DotMatchesEverythingOption | QRegularExpression::UseUnicodePropertiesOption;
        if (FCaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        FRegex = QRegularExpression(FExpression, options);
        // Means built, not valid: a bad expression is not built again, but the check below raises
        // on every call until it is changed.
        FCompiled = true;
    }
    if (!FRegex.isValid())
        throw ERegexError(QString::fromLatin1(RegexCompileErrorPrefix) + FRegex.errorString()
                          + QStringLiteral(" (at offset %1)").arg(FRegex.patternErrorOffset()));
    return FRegex;
}

void TRegex::Compile()
{
    Compiled();
}

bool TRegex::IsValid()
{
    try {
        Compiled();
        return true;
    } catch (const ERegexError &) {
        return false;
    }
}

QString TRegex::ErrorText()
{
    try {
        Compiled();
        return QString();
    } catch (const ERegexError &e) {
        return e.Message();
    }
}

namespace {

// The iterator also turns invalid after an empty match at the very end of
// the text (it would search past the end); only other cases are PCRE2
// giving up on the match.
bool IterationFailed(const QRegularExpressionMatchIterator &It, const QRegularExpressionMatch &Last,
                     qsizetype Size)
{
    if (It.isValid())
        return false;
    // Meant for an iterator with no next match. The expression x* on "ab" matches empty at 0, 1
    // and 2; the last match ends at Size 2, so that is a normal end. If Last holds no match, the
    // first search itself was given up.
    return !(Last.hasMatch() && Last.capturedLength(0) == 0 && Last.capturedEnd(0) == Size);
}

} // namespace

void TRegex::RaiseExecError() const
{
    throw ERegexError(QString::fromLatin1(RegexExecErrorPrefix)
                      + QStringLiteral("the expression is too complex for this text (match limit reached)"));
}

bool TRegex::Exec(const QString &Input)
{
    return ExecPos(Input, 0);
}

bool TRegex::ExecPos(const QString &Input, qsizetype Offset)
{
    const QRegularExpression &re = Compiled();
    // Offset equal to the size is allowed, as an expression can match empty at the end. Compiled
    // ran first, so an invalid expression raises even for a bad offset.
    if (Offset < 0 || Offset > Input.size()) {
        FMatch = QRegularExpressionMatch();
        FHasIterator = false;
        return false;
    }
    // Passing the whole text with an offset, not a cut copy, keeps positions relative to Input and
    // lets lookbehind see what comes before Offset.
    FIterator = re.globalMatch(Input, Offset);
    FHasIterator = true;
    FSubjectSize = Input.size();
    // An empty match left from an earlier search could make IterationFailed take a given-up first
    // search for a normal end.
    FMatch = QRegularExpressionMatch();
    return ExecNext();
}

bool TRegex::ExecNext()
{
    if (!FHasIterator)
        return false;
    if (FIterator.hasNext()) {
        FMatch = FIterator.next();
        return true;
    }
    // Has to be worked out before FMatch is cleared. The state is reset before raising, so a
    // further ExecNext after the exception just returns false.
    const bool failed = IterationFailed(FIterator, FMatch, FSubjectSize);
    FMatch = QRegularExpressionMatch();
    FHasIterator = false;
    if (failed)
        RaiseExecError();
    return false;
}

int TRegex::SubExprMatchCount() const
{
    // Does not compile anything itself: 0 before the first compilation and again after the
    // expression or flag changes. Substitute depends on this count, so use it before changing
    // either.
    return FCompiled && FRegex.isValid() ? FRegex.captureCount() : 0;
}

qsizetype TRegex::MatchPos(int Group) const
{
    return FMatch.hasMatch() ? FMatch.capturedStart(Group) : -1;
}

qsizetype TRegex::MatchLen(int Group) const
{
    // capturedLength gives 0 for a group that took no part, just as for an empty one. With (a)|(b)
    // on "b", group 1 gives -1 here and group 2 gives 1.
    if (!FMatch.hasMatch() || FMatch.capturedStart(Group) < 0)
        return -1;
    return FMatch.capturedLength(Group);
}

QString TRegex::Match(int Group) const
{
    return FMatch.hasMatch() ? FMatch.captured(Group) : QString();
}

QString TRegex::Substitute(const QString &Template) const
{
    // The template comes back raw, with its escapes and group references unexpanded.
    if (!FMatch.hasMatch())
        return Template;
    return SubstituteMatch(FMatch, SubExprMatchCount(), Template);
}

QString TRegex::SubstituteMatch(const QRegularExpressionMatch &Match, int GroupCount,
                                const QString &Template)
{
    QString result;
    result.reserve(Template.size() + 16);
    const qsizetype n = Template.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Template.at(i);
        if (c == u'\\' && i + 1 < n && (Template.at(i + 1) == u'$' || Template.at(i + 1) == u'\\')) {
            result += Template.at(i + 1);
            i += 2;
            continue;
        }
        if (c != u'$' || i + 1 >= n) {
            result += c;
            ++i;
            continue;
        }
        const QChar next = Template.at(i + 1);
        if (next == u'&') {
            result += Match.captured(0);
            i += 2;
        } else if (next == u'{') {
            qsizetype j = i + 2;
            qint64 group = 0;
            bool digits = false;
            while (j < n && Template.at(j).isDigit() && Template.at(j).unicode() < 128) {
                // The cap keeps a long run of digits from overflowing, and is still above any
                // group count PCRE2 allows, so such a number names a missing group.
                group = qMin<qint64>(group * 10 + (Template.at(j).unicode() - '0'), 1000000);
                digits = true;
                ++j;
            }
            // A missing group inserts nothing, but its braces are still consumed. A malformed
            // reference such as ${1x} loses nothing: the dollar sign is copied here and the rest
            // follows as plain text.
            if (digits && j < n && Template.at(j) == u'}') {
                if (group <= GroupCount)
                    result += Match.captured(int(group));
                i = j + 1;
            } else {
                result += c;
                ++i;
            }
        } else if (next.unicode() >= '0' && next.unicode() <= '9') {
            // Longest run of digits that still names an existing group; the
            // first digit alone always counts (a missing group gives "").
            qsizetype j = i + 1;
            int group = next.unicode() - '0';
            ++j;
            // With 3 groups $12 gives group 1 followed by "2"; with 12 groups it gives group 12. A
            // template that needs group 1 before a digit whatever the count should use ${1}.
            while (j < n && Template.at(j).unicode() >= '0' && Template.at(j).unicode() <= '9') {
                const qint64 longer = qint64(group) * 10 + (Template.at(j).unicode() - '0');
                if (longer > GroupCount)
                    break;
                group = int(longer);
                ++j;
            }
            if (group <= GroupCount)
                result += Match.captured(group);
            i = j;
        } else {
            result += c;
            ++i;
        }
    }
    return result;
}

QString TRegex::ReplaceWalk(const QString &Input, const QString &Replacement, bool UseSubstitution,
                            int Wanted, TReplaceMode Mode)
{
    const QRegularExpression &re = Compiled();
    const int groups = re.captureCount();
    QString result;
    qsizetype rest = 0;   // first position after the last replaced match
    int k = 0;            // number of the match, 0-based
    bool replacedAny = false;
    QRegularExpressionMatchIterator it = re.globalMatch(Input);
    QRegularExpressionMatch m;
    bool stoppedEarly = false;
    while (it.hasNext()) {
        m = it.next();
        bool take = false;
        // Wanted counts from 0 in Nth and from 1 in Occurrence, where 0 takes all matches. Wanted
        // 1 on "a a a" replaces the second a in Nth and the first in Occurrence.
        switch (Mode) {
        case TReplaceMode::All: take = true; break;
        case TReplaceMode::Nth: take = (k == Wanted); break;
        case TReplaceMode::Occurrence: take = (Wanted == 0 || Wanted == k + 1); break;
        }
        if (take) {
            // rest moves only past replaced matches, so this also copies the matches that were
            // skipped since the last one.
            result += QStringView(Input).mid(rest, m.capturedStart(0) - rest);
            if (UseSubstitution) {
                QString filled = SubstituteMatch(m, groups, Replacement);
                // In this mode a result of just "$" inserts nothing unless the template itself is
                // "$". The template \$ therefore removes the match.
                if (Mode == TReplaceMode::Occurrence && filled == u"$" && Replacement != u"$")
                    filled.clear();
                result += filled;
            } else {
                result += Replacement;
            }
            rest = m.capturedEnd(0);
            replacedAny = true;
        }
        ++k;
        // Nothing after the wanted match can change the text.
        if ((Mode == TReplaceMode::Nth && k > Wanted)
            || (Mode == TReplaceMode::Occurrence && Wanted != 0 && k >= Wanted)) {
            // The iterator may already have searched beyond the wanted match; a limit reached
            // there has no bearing on the result, so the failure test is skipped.
            stoppedEarly = true;
            break;
        }
    }
    // Raising drops the partly built result, so the caller never receives half-replaced text.
    if (!stoppedEarly && IterationFailed(it, m, Input.size()))
        RaiseExecError();
    if (!replacedAny)
        return Input;
    result += QStringView(Input).mid(rest);
    return result;
}

QString TRegex::Replace(const QString &Input, const QString &Replacement, bool UseSubstitution)
{
    return ReplaceWalk(Input, Replacement, UseSubstitution, 0, TReplaceMode::All);
}

QString TRegex::ReplaceNth(const QString &Input, const QString &Replacement, int N, bool UseSubstitution)
{
    if (N < 0) {
        Compiled();   // an invalid expression still reports itself
        return Input;
    }
    return ReplaceWalk(Input, Replacement, UseSubstitution, N, TReplaceMode::Nth);
}

// N and UseSubstitution stand in the opposite order to ReplaceNth. Since int and bool convert to
// each other, swapped arguments still compile.
QString TRegex::ReplaceOccurrence(const QString &Input, const QString &Replacement, bool UseSubstitution,
                                  int N)
{
    if (N < 0) {
        Compiled();
        return Input;
    }
    return ReplaceWalk(Input, Replacement, UseSubstitution, N, TReplaceMode::Occurrence);
}

QString TRegex::QuoteMeta(const QString &Text)
{
    // Suits text placed in an expression, not in a replacement: a.b becomes a\.b, and
    // SubstituteMatch would copy that backslash.
    return QRegularExpression::escape(Text);
}
