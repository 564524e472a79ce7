#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <QtGlobal>

// The nine characters a new name may not hold, in this order. Names travel to
// Windows shares and FAT media, so they stay forbidden on Linux as well.
inline constexpr QStringView ForbiddenFileNameChars = u"<>:\"/\\|*?";

// Text routines shared by the rename methods, the tags and the windows.
// Positions are 1-based UTF-16 indexes into the QString (0 = not found),
// as the callers count them; see core/CodePoints.h for code-point counts.

// Copy of Text with only the letters A to Z lower-cased (the fold used
// wherever comparisons "ignore case" of A to Z only).
QString LowerCaseAZ(const QString &Text);
QChar LowerCaseAZ(QChar C);

// Path splitting at the last '/': the name after it, and the folder up to
// and with it ("" for a bare name).
QString ExtractFileName(const QString &Path);
QString ExtractFilePath(const QString &Path);

// Text without the blanks and control characters (up to U+0020, and U+007F
// to U+009F) at either end.
QString TrimBlanksAndControls(const QString &Text);

// The ASCII bytes of Text for the exports: every other character, a
// surrogate pair counting as one, becomes a single '?'.
QByteArray EncodeAscii(const QString &Text);

// Extension rules: the extension is the text from the last '.' of the last
// path component ('/'); a component whose only dot is its first character
// (".profile") has none. "a.b.txt" has "txt".
qsizetype ExtensionStart(const QString &FileName);   // 0-based index of the '.', -1 when none
QString ExtractExtNoDot(const QString &FileName);
// Puts a '.' before Extension unless it has one, then replaces the name's
// extension by it (appends it when there is none). An empty Extension
// leaves a trailing ".".
QString ReplaceExtension(const QString &FileName, const QString &Extension);

// Occurrence 0: every occurrence (case folded by Qt unless CaseSensitive).
// Occurrence N > 0: only the N-th non-overlapping occurrence, A-Z fold
// unless CaseSensitive. Fewer occurrences, a negative N, or an empty Find
// leave Text unchanged.
QString ReplaceTextOccurrences(const QString &Text, const QString &Find, const QString &Replacement,
                               bool CaseSensitive, int Occurrence);
// Non-overlapping occurrences of Find in Text with Text folded A-Z (pass
// Find in lower case); an empty Find counts 0.
int CountOccurrences(const QString &Text, const QString &Find);
// 1-based position of Find in Text at or after Offset (values below 1 read
// as 1), A-Z folded unless CaseSensitive; 0 when absent or Find is empty.
qsizetype PosCase(const QString &Find, const QString &Text, bool CaseSensitive, qsizetype Offset = 1);
// 1-based position of Character at or after Offset; 0 when absent.
qsizetype PosFrom(const QString &Text, QChar Character, qsizetype Offset = 1);

// Pattern holds a '*': the span from the text before it up to the end of
// the text after it (found after the head) is replaced by Replacement.
// No '*', or a head or tail not found, leaves Name unchanged.
QString ApplyWildcardPattern(const QString &Name, const QString &Pattern, const QString &Replacement,
                             bool CaseSensitive);

// The text from 1-based Start up to (not including) the next character of
// Separators (the setting "rename.wordseparator"), or to the end.
// EndsAtLastChar is set only when that separator is Text's last character.
QString ReadWordFrom(const QString &Text, qsizetype Start, const QString &Separators,
                     bool *EndsAtLastChar = nullptr);

// "Width:" gives "Width is not valid" (catalogue entry msg_error_fieldnotvalid).
QString FieldNotValidMessage(const QString &FieldLabel);

// True when Text is not empty and holds only '0' to '9'.
bool IsAllDigits(const QString &Text);

// Natural order for names: runs of digits compare by value (any length,
// leading zeros ignored), other runs by text with A-Z folded; names equal
// under that rule are ordered by plain UTF-16 comparison, so distinct texts
// never compare equal. A strict weak ordering, safe for std::sort.
int NaturalCompare(const QString &A, const QString &B);
// std::sort-style predicate over NaturalCompare.
struct TNaturalLess
{
    bool operator()(const QString &A, const QString &B) const { return NaturalCompare(A, B) < 0; }
};

// Accent table: accented letter -> base letter (capitals and their
// lower-case forms), built once per process.
void InitAccentTable();
const QHash<char32_t, char32_t> &AccentTable();
// The base letter of C, or C itself when the table does not hold it.
char32_t AccentBase(char32_t C);
