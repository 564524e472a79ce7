/*
 * Replaces one number in the working text of each item that meets the condition. Apply builds a
 * single expression for the list, finds the wanted match in each text, works out the new value and
 * its width, and puts FormatRenumberValue's digits between the untouched text on both sides. An
 * item whose number cannot be read, shifted or fitted gets an error code and keeps its text, and
 * the loop goes on. The converters turn the two enums into the keys used by Fields.
 */
#include "engine/BatchMethod_Renumber.h"

#include "core/RenInfo.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/Regex.h"

namespace {

constexpr qint32 StatusUnknownError = 101;

quint64 Magnitude(qint64 Value)
{
    // Negated in unsigned arithmetic, since the lowest qint64 has no positive counterpart and
    // -Value would overflow.
    return Value < 0 ? quint64(0) - quint64(Value) : quint64(Value);
}

int DecimalDigits(qint64 Value)
{
    // Starts at 1 so that zero counts as one digit; 120 is divided twice and gives 3. The sign is
    // not counted.
    int digits = 1;
    for (quint64 m = Magnitude(Value); m >= 10; m /= 10)
        ++digits;
    return digits;
}

} // namespace

// --- keys

QString RenumberChangeToStr(TRenumberChange Value)
{
    return Value == TRenumberChange::Relative ? QStringLiteral("relative") : QStringLiteral("absolute");
}

TRenumberChange StrToRenumberChange(const QString &Text)
{
    return Text.toLower() == u"relative" ? TRenumberChange::Relative : TRenumberChange::Absolute;
}

QString ZeroPadModeToStr(TZeroPadMode Value)
{
    switch (Value) {
    case TZeroPadMode::Manual: return QStringLiteral("manual");
    case TZeroPadMode::No: return QStringLiteral("no");
    case TZeroPadMode::Auto: break;
    }
    // Reached for Auto and for a value outside the enum.
    return QStringLiteral("auto");
}

TZeroPadMode StrToZeroPadMode(const QString &Text)
{
    const QString t = Text.toLower();
    if (t == u"manual")
        return TZeroPadMode::Manual;
    if (t == u"no")
        return TZeroPadMode::No;
    return TZeroPadMode::Auto;
}

QString FormatRenumberValue(qint64 Value, int Width)
{
    // The sign is added after the zeros, so it stays in front and does not use up width: -5 with
    // width 3 becomes "005", then "-005". A width not above the digit count adds nothing, so 1234
    // with width 3 stays whole.
    QString digits = QString::number(Magnitude(Value));
    if (Width > digits.size())
        digits.prepend(QString(Width - digits.size(), u'0'));
    if (Value < 0)
        digits.prepend(u'-');
    return digits;
}

// --- the method

void TBatchMethodRenumber::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    // With negative numbers on, "1-2" holds the numbers 1 and -2; with them off it holds 1 and 2,
    // and the '-' stays in the text.
    TRegex re(NegativeNumbers ? QStringLiteral("(-?[0-9]+)") : QStringLiteral("([0-9]+)"));
    // The width of the absolute sequence follows its last value.
    const qint64 lastValue = qint64(qMax<qsizetype>(Items.size() - 1, 0)) * Skip + NewNumber;

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!Condition.IsMatch(item))
            continue;
        if (NumberPosition < 1)
            continue;
        const QString before = GetApplyToText(item, ApplyTo);
        qsizetype pos = -1, len = 0;
        try {
            // Counts matches from 1: in "a1b22c3" position 2 stops at index 3 with length 2. When
            // the text has fewer numbers, pos stays -1 and the item is left alone.
            qint32 k = 0;
            for (bool found = re.Exec(before); found; found = re.ExecNext())
                if (++k == NumberPosition) {
                    pos = re.MatchPos(0);
                    len = re.MatchLen(0);
                    break;
                }
        } catch (const ERegexError &e) {
            SetRegexError(item, e);
            continue;
        }
        if (pos < 0)
            continue;

        const QString number = before.mid(pos, len);
        qint64 value = 0;
        int width = 0;
        if (Change == TRenumberChange::Relative) {
            bool ok = false;
            // Base 10 reads leading zeros as plain decimal, so "007" is 7.
            const qint64 old = number.toLongLong(&ok, 10);
            if (!ok) {
                SetFirstError(item, StatusUnknownError, QStringLiteral("'%1' is not a valid integer value").arg(number));
                continue;
            }
            if (__builtin_add_overflow(old, qint64(NumberDifference), &value)) {
                SetFirstError(item, StatusUnknownError, QStringLiteral("'%1' is out of range").arg(number));
                continue;
            }
            // The old digit count without the sign: "007" shifted by 5 becomes "012", and "-09"
            // shifted by 1 becomes "-08".
            width = int(number.size()) - (number.startsWith(u'-') ? 1 : 0);
        } else {
            // The index counts items the condition skipped too. With NewNumber 10 and Skip 5 the
            // third item gets 20 even if the second was passed over.
            value = qint64(i) * Skip + NewNumber;
            // Twelve items counted from 1 in steps of 1 end at 12, so the first is written "01".
            width = DecimalDigits(lastValue);
        }
        // Auto keeps the width found above. No also drops zeros the old number had: "007" shifted
        // by 1 becomes "8".
        if (ZeroPad == TZeroPadMode::Manual)
            width = NumberLength;
        else if (ZeroPad == TZeroPadMode::No)
            width = 0;

        // Checked before the number is built, so a huge length costs nothing.
        if (qint64(before.size()) - len + qMax(width, 20) + 1 > MaxReplaceResultLength) {
            // The estimate never falls below the real length: a qint64 has at most 19 digits and a
            // sign, and at least 21 characters are reckoned for the number.
            SetFirstError(item, scFilenameTooLong);
            continue;
        }
        const QString text = before.left(pos) + FormatRenumberValue(value, width) + before.mid(pos + len);
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

void TBatchMethodRenumber::LoadFromStrings(const QStringList &List)
{
    // Must run before the copy below, which needs the loaded NewNumber.
    TBatchMethod::LoadFromStrings(List);
    // One stored number serves as the new number and as the difference.
    NumberDifference = NewNumber;
}

const TMethodFields &TBatchMethodRenumber::Fields() const
{
    using M = TBatchMethodRenumber;
    static const TMethodFields fields {
        IntField("numberposition", &M::NumberPosition, 1),
        ChoiceField("change", &M::Change, RenumberChangeToStr, StrToRenumberChange),
        // One legacy number serves as the new number and as the difference.
        IntField("newnumber", &M::NewNumber, 1).LegacyStores([](const TBatchMethod &Method) {
            const M &m = static_cast<const M &>(Method);
            // Stores the number the current mode uses. A relative method with difference 5 stores
            // 5, and LoadFromStrings then puts 5 in both members.
            return QVariant(m.Change == TRenumberChange::Relative ? m.NumberDifference : m.NewNumber);
        }),
        IntField("numberdifference", &M::NumberDifference, 1).NoLegacy(),
        IntField("skip", &M::Skip, 1),
        ChoiceField("zeropad", &M::ZeroPad, ZeroPadModeToStr, StrToZeroPadMode),
        IntField("numberlength", &M::NumberLength, 3),
        ApplyToField(&M::ApplyTo),
        BoolField("negativenumbers", &M::NegativeNumbers),
    };
    return fields;
}
