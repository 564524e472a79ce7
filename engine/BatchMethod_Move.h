#pragma once

// The move method: cuts a piece out of the working text of each item and
// inserts it elsewhere. From, count and target are each a number, a text to
// look for (tags allowed) or a regular expression, resolved per item by
// ResolvePositionSpec (engine/TextPositions.h); a count given as text means
// "up to that text". With Backwards the piece ends at the resolved from.
//
// Safety: numbers too large for 32 bits read as the largest one; every
// position sum is done in 64 bits; in regular-expression mode positions
// count UTF-8 bytes and are rounded to character starts, so a piece never
// splits a character; a regular expression that does not compile or hits
// PCRE2's match limit gives the item 117 and never leaves Apply.

#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

class TBatchMethodMove : public TBatchMethod
{
public:
    TBatchMethodMove() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return MoveFrom + u':' + MoveTo + u':' + MoveCount; }

    TApplyTo ApplyTo = TApplyTo::Name;
    // A new method holds the "1" its reader gives an empty value, so it moves
    // the same before and after a save and a load.
    QString MoveFrom = QStringLiteral("1");  // where the piece starts (ends, Backwards); read empty as "1"
    QString MoveCount = QStringLiteral("1");  // its length, or a text it runs up to; read empty as "1"
    QString MoveTo = QStringLiteral("1");  // where it goes; read empty as "1"
    bool Relative = false;            // MoveTo counts from the piece (not with regular expressions)
    bool Backwards = false;           // positions count from the end
    bool RegularExpressions = false;  // the three are regular expressions; positions count bytes
};

// The piece-moving step on Text, with the three resolved positions (1-based,
// in characters, or in UTF-8 bytes when Bytes is set).
QString MoveTextPiece(const QString &Text, qint64 From, qint64 Count, qint64 To, bool Backwards, bool Bytes);
