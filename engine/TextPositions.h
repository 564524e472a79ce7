#pragma once

// Position parameters of the Add, Move, Remove and New case methods and of
// the "substr" and "rsubstr" tags. A position is written as a number, as a
// text to look for (tags allowed), or as a regular expression; the
// resolver turns it into a 1-based position in the name.
//
// Positions count characters (code points), except in regular-expression
// mode, where they count bytes of the UTF-8 text.
//
// Errors: a number that does not fit a 32-bit integer raises
// ENimbrelException; a regular expression that does not compile, or that
// hits PCRE2's match limit, raises ERegexError (engine/Regex.h) with the
// usual "TRegExpr compile: " or "TRegExpr exec: " prefix, so the methods
// report it like any other expression of theirs. Results never overflow:
// they are clamped to the 32-bit range.

#include <QString>
#include <QtGlobal>

class TRenInfo;

// Expands the tags of an already normalised position text for one item.
// The tag library installs it (engine/TagsCounters.cpp); without it a
// position text is searched as written.
using TPositionTagExpander = QString (*)(const QString &Spec, qint32 ItemIndex, TRenInfo &Item);
void SetPositionTagExpander(TPositionTagExpander Expander);
TPositionTagExpander PositionTagExpander();

// Spec without one pair of enclosing quotes: when its first character and
// its character at Length (1-based, in UTF-16 units; normally Spec.size())
// are both apostrophes or both double quotes, the text between them;
// otherwise Spec unchanged.
QString StripQuotes(const QString &Spec, qsizetype Length);

// Start is 1-based (values below 1 read as 1). Digits only: the number,
// plus Start - 1 unless Relative. Text: searched from Start ignoring letter
// case; the position just after it, or with Relative its distance from
// Start; 0 when absent.
int FindPositionForward(const QString &Name, const QString &Spec, int Start, bool Relative);

// Start is the search end counted from the front. Digits only: the number,
// or Start - number + 1 unless Relative. Text: the last occurrence that ends
// at or before Start, letter case respected; where it begins, or with
// Relative Start - begin - 1; absent gives 0, or Start - 1 with Relative.
int FindPositionBackward(const QString &Name, const QString &Spec, int Start, bool Relative);

// Digits only: as FindPositionForward. Else Spec (quotes stripped) is a
// regular expression matched, ignoring case, against Name from byte Start
// on; with the match at byte M of that part and L bytes long the result is
// M + L, or M - 1 with Relative; no match or an empty expression gives 0.
int FindPositionRegex(const QString &Name, const QString &Spec, int Start, bool Relative);

// A digits-only position beyond 32 bits as the largest 32-bit number, so the
// resolver never fails on it; any other text unchanged.
QString ClampPositionSpec(const QString &Spec);

// The position parameter of a method for one item. A Spec that is not all
// digits has its tags expanded and is then searched as text (enclosed in
// double quotes unless it begins with one), so a tag that gives digits is
// not read as a number. Backward (without Regex) counts Start from the end.
int ResolvePositionSpec(const QString &Name, const QString &Spec, qint32 ItemIndex, int Start, TRenInfo &Item,
                        bool Relative, bool Backward, bool Regex);
