#pragma once

// The timestamp method: computes new creation, access and modification dates
// (NewCreatedDate, NewAccessedDate, NewModifiedDate) for every checked item:
// copied from another date of the file or from the media date, a fixed date,
// a shift, parsed from the file or folder name through a pattern, the start
// of the run, or a metadata field. It only fills the new dates; the batch
// runner writes them in a real run (the creation time cannot be set on
// Linux, the runner reports that). Every item of the list takes part: the
// condition and the apply-to setting of names are not used.
//
// Name patterns: "<Year>" captures up to four digits, "<Month>", "<Day>",
// "<Hour>", "<Min>" and "<Sec>" up to two; the rest of the pattern matches
// literally, the values of any other tags included, so a name holding
// '(' or '.' can neither break the expression nor shift its groups.
// An expression PCRE2 rejects or gives up on gives the item 117.

#include "platform/Exceptions.h"
#include "platform/Types.h"
#include "engine/BatchMethod.h"

#include <QString>
#include <QtGlobal>
#include <initializer_list>

enum class TTimestampApplyTo : quint8
{
    Created = 0,   // "created"
    Accessed = 1,  // "accessed"
    Modified = 2   // "modified"
};

// A set of date kinds.
class TTimestampApplyToSet
{
public:
    TTimestampApplyToSet() = default;
    TTimestampApplyToSet(std::initializer_list<TTimestampApplyTo> Kinds)
    {
        for (TTimestampApplyTo k : Kinds)
            Include(k);
    }
    bool Contains(TTimestampApplyTo Kind) const { return FBits & Bit(Kind); }
    void Include(TTimestampApplyTo Kind) { FBits |= Bit(Kind); }
    void Exclude(TTimestampApplyTo Kind) { FBits &= quint8(~Bit(Kind)); }
    bool IsEmpty() const { return FBits == 0; }
    bool operator==(const TTimestampApplyToSet &Other) const { return FBits == Other.FBits; }

private:
    static quint8 Bit(TTimestampApplyTo Kind) { return quint8(1u << (quint8(Kind) & 7u)); }
    quint8 FBits = 0;
};

// Where the new date comes from; the stored order.
enum class TTimestampChange : quint8
{
    Created = 0,          // "created": the file's creation date
    Accessed = 1,         // "accessed"
    Modified = 2,         // "modified"
    Image = 3,            // "image": the media date, when there is one
    Absolute = 4,         // "absolute": the fixed date of Year .. Second
    Relative = 5,         // "relative": shifted by Year .. Second
    FileNamePattern = 6,  // "filenamepattern": parsed from the name without extension
    DirNamePattern = 7,   // "dirnamepattern": parsed from the holding folder's name
    Now = 8,              // "now": the start of the run
    Metadata = 9          // "metadata": a metadata value "yyyy-mm-dd hh:nn:ss"
};

// Key conversion errors of stored method sets (the spellings are those of
// the messages other versions write): "Unknown TimestanmpApplyTo (%d)",
// "TimestanmpApplyTo not recognized (%s)", "Unknown TimestanmpChange (%d)",
// "TimestanmpChnage not recognized (%s)".
class ETimestampError : public ENimbrelException
{
public:
    using ENimbrelException::ENimbrelException;
};

QString TimestampApplyToToStr(TTimestampApplyTo Value);
// Lower-cases the text.
TTimestampApplyTo StrToTimestampApplyTo(const QString &Text);
// Comma-separated keys in the order created, accessed, modified.
QString TimestampApplyToSetToStr(const TTimestampApplyToSet &Value);
// Splits at commas; an empty text is the empty set. Blanks around a key and
// empty parts are ignored.
TTimestampApplyToSet StrToTimestampApplyToSet(const QString &Text);
QString TimestampChangeToStr(TTimestampChange Value);
// Lower-cases the text; an empty text reads as Absolute.
TTimestampChange StrToTimestampChange(const QString &Text);

// The default name pattern, also for a pattern read empty.
inline constexpr const char *DefaultTimestampPattern = "<Year>-<Month>-<Day>";

// Value shifted by Years, Months (day kept within the month), Days, Hours,
// Minutes and Seconds, in that order. Returns false when a step leaves the
// years 1 to 9999 (or Value is no date); Value then holds the steps done
// before that one.
bool ShiftDateTime(TDateTime &Value, qint32 Years, qint32 Months, qint32 Days, qint32 Hours, qint32 Minutes,
                   qint32 Seconds);

class TBatchMethodTimestamp : public TBatchMethod
{
public:
    TBatchMethodTimestamp() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetTagText() const override { return QString(); }

    TTimestampApplyToSet ApplyTo;                    // which new dates are set
    TTimestampChange Change = TTimestampChange::Created;
    // The fixed date (absolute) or the shift (relative; each may be negative).
    qint32 Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    QString Pattern = QString::fromLatin1(DefaultTimestampPattern);   // name pattern; tags allowed
    QString MetadataField;                           // metadata key of the "metadata" change
};
