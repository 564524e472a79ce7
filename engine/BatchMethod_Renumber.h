#pragma once

// The renumber method: finds the N-th number in the working text of each
// item and replaces it, either by a new sequence (absolute: item index x
// skip + new number) or by the old value shifted by a difference
// (relative), with leading zeros.
//
// Numbers are runs of the ASCII digits 0 to 9 (with a leading '-' when
// negative numbers are on), so every one found reads as an integer.
//
// Safety: a found number beyond 64 bits, or a shifted value that would
// overflow, gives that item 101 with a message and leaves its name alone
// instead of ending the run; a number length that would build a working
// text past MaxReplaceResultLength gives the item 104.

#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>

enum class TRenumberChange : quint8
{
    Absolute = 0,  // "absolute"
    Relative = 1   // "relative"
};

enum class TZeroPadMode : quint8
{
    Auto = 0,    // "auto": as wide as the largest new number (absolute) or the old number (relative)
    Manual = 1,  // "manual": NumberLength digits
    No = 2       // "no": no leading zeros
};

QString RenumberChangeToStr(TRenumberChange Value);
// Relative only for "relative" (any letter case); anything else is absolute.
TRenumberChange StrToRenumberChange(const QString &Text);
QString ZeroPadModeToStr(TZeroPadMode Value);
// "manual" and "no" (any letter case); anything else is auto.
TZeroPadMode StrToZeroPadMode(const QString &Text);

// Value with at least Width digits (leading zeros), a '-' in front when negative.
QString FormatRenumberValue(qint64 Value, int Width);

class TBatchMethodRenumber : public TBatchMethod
{
public:
    TBatchMethodRenumber() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    void LoadFromStrings(const QStringList &List) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return QString(); }

    // A new method holds zeros until the editor or the stored defaults fill it.
    qint32 NumberPosition = 0;    // 1 = the first number of the text
    TRenumberChange Change = TRenumberChange::Absolute;
    TApplyTo ApplyTo = TApplyTo::Name;
    qint32 NewNumber = 0;         // absolute: the first item's number
    qint32 NumberDifference = 0;  // relative: added to the old number
    qint32 Skip = 0;              // absolute: step from one item to the next
    TZeroPadMode ZeroPad = TZeroPadMode::Auto;
    qint32 NumberLength = 0;      // manual padding width
    bool NegativeNumbers = false; // a '-' before the digits belongs to the number
};
