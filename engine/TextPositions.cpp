/*
 * Turns a position parameter into a number by a forward, a backward or a regular-expression
 * search. ResolvePositionSpec expands tags through the installed function, quotes the text so that
 * the finders cannot take it for a number, and picks the finder. The finders take digits as a
 * plain count and otherwise strip the quotes and search; the first two compare lists of code
 * points, the third converts between string indexes and UTF-8 bytes. Sums are made in 64 bits and
 * clamped at the end.
 */
#include "engine/TextPositions.h"

#include "core/CodePoints.h"
#include "platform/Exceptions.h"
#include "core/StuffText.h"
// Only the header-only error class and its prefixes: core does not link the engine.
#include "engine/Regex.h"

#include <QList>
#include <QRegularExpression>
#include <limits>

namespace {

TPositionTagExpander GExpander = nullptr;

int Clamp32(qint64 Value)
{
    if (Value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (Value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(Value);
}

// The position text holds digits only; the caller checked.
qint64 SpecNumber(const QString &Spec)
{
    // Digits can still fail by size: 2147483648 raises unless ClampPositionSpec was applied first.
    bool Ok = false;
    const int Number = Spec.toInt(&Ok, 10);
    if (!Ok)
        throw ENimbrelException(QStringLiteral("'%1' is not a valid integer value").arg(Spec));
    return Number;
}

// Forward and backward searches strip quotes only from texts longer than one
// character, so a lone quote is searched for itself.
QString SearchText(const QString &Spec)
{
    return Spec.size() > 1 ? StripQuotes(Spec, Spec.size()) : Spec;
}

// Code points, each mapped 1:1 to its lower-case form when Fold is set. A
// whole-text lower-casing can change lengths (U+0130 becomes two code
// points), which would shift every position after it.
QList<uint> CodePoints(const QString &Text, bool Fold)
{
    QList<uint> Result = Text.toUcs4();
    if (Fold)
        for (uint &C : Result)
            C = QChar::toLower(C);
    return Result;
}

// At + Find.size() must not pass the end of Text, as nothing is checked here. An empty Find would
// match anywhere, so both callers rule it out first.
bool MatchesAt(const QList<uint> &Text, const QList<uint> &Find, qsizetype At)
{
    for (qsizetype I = 0; I < Find.size(); ++I)
        if (Text[At + I] != Find[I])
            return false;
    return true;
}

} // namespace

void SetPositionTagExpander(TPositionTagExpander Expander)
{
    GExpander = Expander;
}

TPositionTagExpander PositionTagExpander()
{
    return GExpander;
}

QString StripQuotes(const QString &Spec, qsizetype Length)
{
    if (Length < 1 || Length > Spec.size())
        return Spec;
    const QChar First = Spec.at(0);
    const QChar Last = Spec.at(Length - 1);
    // With Length 1 both ends are the same character, so a lone quote gives an empty text; qMax
    // keeps the count from becoming -1, which mid would read as the whole rest. Characters after
    // Length are dropped with the quotes.
    if ((First == u'\'' && Last == u'\'') || (First == u'"' && Last == u'"'))
        return Spec.mid(1, qMax<qsizetype>(Length - 2, 0));
    return Spec;
}

int FindPositionForward(const QString &Name, const QString &Spec, int Start, bool Relative)
{
    const qint64 S = qMax(Start, 1);
    if (IsAllDigits(Spec)) {
        const qint64 Number = SpecNumber(Spec);
        return Clamp32(Relative ? Number : Number + S - 1);
    }
    const QList<uint> Find = CodePoints(SearchText(Spec), true);
    if (Find.isEmpty())
        return 0;
    const QList<uint> Text = CodePoints(Name, true);
    // At is 0-based and P 1-based. Looking for 01 in "Track 01" from 1 finds P = 7, so the result
    // is 9, or 6 with Relative. A Start beyond the name leaves nothing to search and gives 0.
    for (qsizetype At = S - 1; At + Find.size() <= Text.size(); ++At)
        if (MatchesAt(Text, Find, At)) {
            const qint64 P = At + 1;
            return Clamp32(Relative ? P - S : P + Find.size());
        }
    return 0;
}

int FindPositionBackward(const QString &Name, const QString &Spec, int Start, bool Relative)
{
    if (IsAllDigits(Spec)) {
        const qint64 Number = SpecNumber(Spec);
        return Clamp32(Relative ? Number : qint64(Start) - Number + 1);
    }
    const QList<uint> Find = CodePoints(SearchText(Spec), false);
    const QList<uint> Text = CodePoints(Name, false);
    if (!Find.isEmpty()) {
        // The occurrence must end at or before Start.
        qint64 At = qMin<qint64>(qint64(Start) - Find.size(), Text.size() - Find.size());
        // Capping At by the name's length keeps MatchesAt in bounds, and a negative At skips the
        // loop. In "a-b-c" with Start 5 the search for - begins at index 4 and matches at 3,
        // giving 4, or 5 - 4 - 1 = 0 with Relative.
        for (; At >= 0; --At)
            if (MatchesAt(Text, Find, At)) {
                const qint64 P = At + 1;
                return Clamp32(Relative ? qint64(Start) - P - 1 : P);
            }
    }
    return Relative ? Clamp32(qint64(Start) - 1) : 0;
}

int FindPositionRegex(const QString &Name, const QString &Spec, int Start, bool Relative)
{
    const qint64 S = qMax(Start, 1);
    if (IsAllDigits(Spec)) {
        const qint64 Number = SpecNumber(Spec);
        return Clamp32(Relative ? Number : Number + S - 1);
    }
    const QString Expression = StripQuotes(Spec, Spec.size());
    if (Expression.isEmpty())
        return 0;
    // Same options as the methods' own expressions (TRegex), ignoring case.
    const QRegularExpression Re(Expression, QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    if (!Re.isValid())
        throw ERegexError(QString::fromLatin1(RegexCompileErrorPrefix) + Re.errorString()
                          + QStringLiteral(" (at offset %1)").arg(Re.patternErrorOffset()));
    // The name is cut at Start, so ^ matches there and a lookbehind cannot see the characters
    // before it.
    const QString Part = Name.mid(Utf8OffsetToIndex(Name, S - 1));
    const QRegularExpressionMatch Match = Re.match(Part);
    if (!Match.isValid()) // PCRE2 gave up (match limit), not "no match"
        throw ERegexError(QString::fromLatin1(RegexExecErrorPrefix)
                          + QStringLiteral("the expression is too complex for this text (match limit reached)"));
    if (!Match.hasMatch())
        return 0;
    // Qt reports UTF-16 indexes, so both values are converted to bytes. For x in "é-x" from 1, M
    // is 4 and L is 1, since é takes two bytes: the result is 5, or 3 with Relative.
    const qint64 M = IndexToUtf8Offset(Part, Match.capturedStart(0)) + 1;
    const qint64 L = Utf8Length(Match.captured(0));
    return Clamp32(Relative ? M - 1 : M + L);
}

int ResolvePositionSpec(const QString &Name, const QString &Spec, qint32 ItemIndex, int Start, TRenInfo &Item,
                        bool Relative, bool Backward, bool Regex)
{
    QString Text = Spec;
    if (!IsAllDigits(Text)) {
        if (GExpander)
            Text = GExpander(Text, ItemIndex, Item);
        if (!Text.startsWith(u'"'))
            Text = u'"' + Text + u'"';
    }
    // Tested before Backward, which therefore has no effect on a regular expression.
    if (Regex)
        return FindPositionRegex(Name, Text, Start, Relative);
    // Start becomes a position from the front: in a name of 10 characters 1 turns into 10 and 3
    // into 8.
    if (Backward)
        return FindPositionBackward(Name, Text, Clamp32(CodePointLength(Name) - qint64(Start) + 1), Relative);
    return FindPositionForward(Name, Text, Start, Relative);
}

QString ClampPositionSpec(const QString &Spec)
{
    if (!IsAllDigits(Spec))
        return Spec;
    bool ok = false;
    // More digits than 64 bits hold make toLongLong fail, which gives the same maximum as a value
    // that is merely too large. A number that fits keeps its leading zeros.
    const qint64 value = Spec.toLongLong(&ok);
    return ok && value <= std::numeric_limits<qint32>::max() ? Spec
                                                            : QString::number(std::numeric_limits<qint32>::max());
}
