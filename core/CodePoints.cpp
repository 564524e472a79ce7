/*
 * Converts between three measures of the same QString: UTF-16 units, code points and UTF-8 bytes.
 * The counting functions walk from the start of the text, stepping by UnitsAt and adding up
 * BytesAt where bytes are wanted, so their cost grows with the position. Because they share these
 * two helpers, they agree on where a character begins, also around unpaired surrogates.
 */
#include "core/CodePoints.h"

#include <algorithm>

namespace {

// Width in UTF-16 units of the code point that starts at I.
inline qsizetype UnitsAt(const QString &s, qsizetype i)
{
    // The bounds test comes first, so a high surrogate at the very end is never paired with a unit
    // past the text.
    if (i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

// UTF-8 bytes of the code point that starts at I (QString::toUtf8 writes
// an unpaired surrogate as one '?').
inline int BytesAt(const QString &s, qsizetype i, qsizetype units)
{
    if (units == 2)
        return 4;
    const char16_t c = s.at(i).unicode();
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    // Has to precede the final return, which would count an unpaired surrogate as 3 bytes and
    // disagree with toUtf8.
    if (QChar::isSurrogate(c))
        return 1;
    return 3;
}

} // namespace

qsizetype CodePointLength(const QString &Text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < Text.size(); i += UnitsAt(Text, i))
        ++n;
    return n;
}

qsizetype CodePointToIndex(const QString &Text, qsizetype CodePoint)
{
    if (CodePoint <= 0)
        return 0;
    qsizetype i = 0;
    // In "a", U+1F600, "b" the units are 1, 2 and 1 wide, so code point 2 is at index 3.
    for (qsizetype n = 0; i < Text.size() && n < CodePoint; ++n)
        i += UnitsAt(Text, i);
    return i;
}

qsizetype IndexToCodePoint(const QString &Text, qsizetype Index)
{
    if (Index <= 0)
        return 0;
    qsizetype n = 0;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype w = UnitsAt(Text, i);
        // Tests the end of the character, not its start. With a pair at units 1 and 2, Index 2
        // gives 1 + 2 > 2 and returns code point 1.
        if (i + w > Index)
            return n;
        i += w;
        ++n;
    }
    return n;
}

QString CodePointMid(const QString &Text, qsizetype Start, qsizetype Count)
{
    const qsizetype from = CodePointToIndex(Text, std::max<qsizetype>(Start, 0));
    if (Count < 0)
        return Text.mid(from);
    qsizetype to = from;
    // Continues from the start index already found instead of counting from the beginning again.
    for (qsizetype n = 0; to < Text.size() && n < Count; ++n)
        to += UnitsAt(Text, to);
    return Text.mid(from, to - from);
}

QString CodePointLeft(const QString &Text, qsizetype Count)
{
    return CodePointMid(Text, 0, std::max<qsizetype>(Count, 0));
}

QString CodePointRight(const QString &Text, qsizetype Count)
{
    const qsizetype len = CodePointLength(Text);
    if (Count >= len)
        return Text;
    if (Count <= 0)
        return QString();
    return CodePointMid(Text, len - Count);
}

qsizetype Utf8Length(const QString &Text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < Text.size();) {
        const qsizetype w = UnitsAt(Text, i);
        bytes += BytesAt(Text, i, w);
        i += w;
    }
    return bytes;
}

qsizetype IndexToUtf8Offset(const QString &Text, qsizetype Index)
{
    qsizetype bytes = 0;
    // A negative Index makes end negative, so the loop never runs and the result is 0.
    const qsizetype end = std::min(Index, Text.size());
    for (qsizetype i = 0; i < end;) {
        const qsizetype w = UnitsAt(Text, i);
        if (i + w > end)
            break;
        bytes += BytesAt(Text, i, w);
        i += w;
    }
    return bytes;
}

qsizetype Utf8OffsetToIndex(const QString &Text, qsizetype ByteOffset)
{
    if (ByteOffset <= 0)
        return 0;
    qsizetype bytes = 0;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype w = UnitsAt(Text, i);
        const int b = BytesAt(Text, i, w);
        // Rounds down to a whole character, which TruncateUtf8 relies on: in "a", U+00E9 with a
        // limit of 2 bytes, 1 + 2 > 2 stops at index 1 and leaves "a".
        if (bytes + b > ByteOffset)
            return i;
        bytes += b;
        i += w;
    }
    return i;
}

QString TruncateUtf8(const QString &Text, qsizetype MaxBytes)
{
    return Text.left(Utf8OffsetToIndex(Text, MaxBytes));
}

char32_t CodePointAt(const QString &Text, qsizetype Index, qsizetype &Units)
{
    Units = UnitsAt(Text, Index);
    if (Units == 2)
        return QChar::surrogateToUcs4(Text.at(Index), Text.at(Index + 1));
    return Text.at(Index).unicode();
}

void AppendCodePoint(QString &Text, char32_t C)
{
    if (QChar::requiresSurrogates(C)) {
        Text += QChar(QChar::highSurrogate(C));
        Text += QChar(QChar::lowSurrogate(C));
    } else {
        Text += QChar(char16_t(C));
    }
}
