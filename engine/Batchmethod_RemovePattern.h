#pragma once

// The remove-pattern method: removes every occurrence of one or more
// patterns from the working text of each item. Patterns are separated by
// '/' or '\'; a '*' anywhere makes each of them a wildcard span. With
// regular expressions the whole pattern is one expression.
//
// Safety: an expression that does not compile, or that hits PCRE2's match
// limit, gives the item 117 and never leaves Apply as an exception.

#include "engine/BatchMethod.h"

#include <QString>

class TBatchMethodRemovePattern : public TBatchMethod
{
public:
    TBatchMethodRemovePattern() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return Pattern; }

    QString Pattern;                  // tags allowed; parts by '/' or '\' unless RegularExpressions
    bool CaseSensitive = false;
    TApplyTo ApplyTo = TApplyTo::Name;
    bool RegularExpressions = false;
};
