#pragma once

// The add method: inserts a text (tags allowed) at a position of the working
// text of each item. The position is a number, a text to look for (tags
// allowed; the text goes in just after it, or backwards in front of its last
// occurrence) or a regular expression, resolved per item by
// ResolvePositionSpec (engine/TextPositions.h).
//
// Safety: a number too large for 32 bits reads as the largest one (the end
// of the name, or the front counting backwards) instead of failing; a result
// longer than MaxReplaceResultLength gives the item 104 and keeps its name;
// a regular expression that does not compile or hits PCRE2's match limit
// gives the item 117 and never leaves Apply. In regular-expression mode
// positions count UTF-8 bytes, so "past the end" is measured in bytes too,
// and an insertion never splits a character.

#include "engine/TextPositions.h"   // ClampPositionSpec, once declared here
#include "engine/BatchMethod.h"

#include <QString>

class TBatchMethodAdd : public TBatchMethod
{
public:
    TBatchMethodAdd() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return Position + u':' + AddText; }

    // A number, a text to find or an expression; tags allowed. A new method
    // holds the "1" its reader gives an empty value, so it adds at the same
    // place before and after a save and a load.
    QString Position = QStringLiteral("1");
    QString AddText;                  // the text inserted; tags allowed
    bool Backwards = false;           // count the position from the end
    TApplyTo ApplyTo = TApplyTo::Name;
    bool RegularExpressions = false;  // Position is a regular expression
};

