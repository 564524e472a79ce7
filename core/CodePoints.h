#pragma once

#include <QString>
#include <QtGlobal>

// Character counts on Linux: where the rename rules count characters they
// count code points (a surrogate pair is one character); where they count
// bytes (name length limits, regex positions) they count UTF-8 bytes.
// Positions here are 0-based; out-of-range arguments are clamped, never UB.

// Number of code points in Text (an unpaired surrogate counts as one).
qsizetype CodePointLength(const QString &Text);

// UTF-16 index of the code point with 0-based index CodePoint; Text.size()
// when CodePoint is at or past the end, 0 when it is negative.
qsizetype CodePointToIndex(const QString &Text, qsizetype CodePoint);

// Code-point index of the UTF-16 index Index (an index inside a surrogate
// pair counts as its pair's code point).
qsizetype IndexToCodePoint(const QString &Text, qsizetype Index);

// Count code points from code point Start (0-based); Count < 0 means to the
// end. Never splits a surrogate pair.
QString CodePointMid(const QString &Text, qsizetype Start, qsizetype Count = -1);
QString CodePointLeft(const QString &Text, qsizetype Count);
QString CodePointRight(const QString &Text, qsizetype Count);

// The code point that starts at UTF-16 index Index (which must be in range)
// and the units it takes in Units; an unpaired surrogate stands for itself.
char32_t CodePointAt(const QString &Text, qsizetype Index, qsizetype &Units);

// Appends code point C as one or two UTF-16 units.
void AppendCodePoint(QString &Text, char32_t C);

// Length of Text once encoded as UTF-8, in bytes (no conversion made).
qsizetype Utf8Length(const QString &Text);

// UTF-8 byte offset of UTF-16 index Index, and back. A byte offset inside a
// multi-byte sequence maps to the start of that character.
qsizetype IndexToUtf8Offset(const QString &Text, qsizetype Index);
qsizetype Utf8OffsetToIndex(const QString &Text, qsizetype ByteOffset);

// The longest prefix of Text that fits in MaxBytes UTF-8 bytes without
// cutting a character.
QString TruncateUtf8(const QString &Text, qsizetype MaxBytes);
