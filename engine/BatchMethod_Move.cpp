/*
 * Moves a piece of each matching item's working text to another place in it. Apply prepares and
 * validates the three position texts once, then resolves them against each item's text and hands
 * the numbers to MoveTextPiece. That function does its arithmetic on 1-based positions and uses
 * TUnits to turn them into UTF-16 indexes, counting characters or, in regular-expression mode,
 * UTF-8 bytes.
 */
#include "engine/BatchMethod_Move.h"

#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "engine/BatchMethod_Add.h"
#include "engine/Regex.h"
#include "engine/TextPositions.h"
#include "engine/uTagParser.h"

namespace {

// Text measured and cut in characters, or in UTF-8 bytes; every offset is
// rounded to the start of the character it falls in.
class TUnits
{
public:
    TUnits(const QString &Text, bool Bytes) : FText(Text), FBytes(Bytes) {}
    qint64 Length() const { return FBytes ? Utf8Length(FText) : CodePointLength(FText); }
    // UTF-16 index of the 0-based unit offset Offset (clamped to the text).
    qsizetype Index(qint64 Offset) const
    {
        if (Offset <= 0)
            return 0;
        return FBytes ? Utf8OffsetToIndex(FText, qsizetype(Offset)) : CodePointToIndex(FText, qsizetype(Offset));
    }

private:
    // Held by reference, so the text must outlive the object and keep its place while indexes are
    // taken.
    const QString &FText;
    bool FBytes;
};

} // namespace

QString MoveTextPiece(const QString &Text, qint64 From, qint64 Count, qint64 To, bool Backwards, bool Bytes)
{
    // Backwards, a target of 0 or less counts as 1 and passes the next check; forwards it leaves
    // the text unchanged.
    if (Backwards && To < 2)
        To = 1;
    if (From <= 0 || Count <= 0 || To <= 0)
        return Text;
    if (Backwards)
        From = From - Count + 1;   // the piece ends at the resolved from
    const TUnits units(Text, Bytes);
    const qint64 length = units.Length();
    // A piece starting before the text keeps only its part inside it.
    const qint64 first = qMax<qint64>(From, 1);
    // Backwards with from 2 and count 5, From has become -2, so the piece is positions 1 to 2
    // rather than five units.
    const qint64 last = qMin<qint64>(From + Count - 1, length);   // inclusive
    if (first > last)
        return Text;
    const qsizetype begin = units.Index(first - 1);
    const qsizetype end = units.Index(last);
    const QString piece = Text.mid(begin, end - begin);
    // A byte range inside one character rounds to nothing: byte 1 alone of a two-byte character
    // has begin and end at the same index.
    if (piece.isEmpty())
        return Text;
    // Measured on the piece, as clamping and rounding can make it shorter than Count.
    const qint64 pieceLength = Bytes ? Utf8Length(piece) : CodePointLength(piece);
    // Like From, the target names where the piece ends, so it is shifted back to the piece's
    // start.
    if (Backwards)
        To = To - Count + 1;
    // Beyond the piece, positions shrink once it is cut out. Moving 2 units from 2 to 5 in
    // "abcdefgh" makes To 4 and gives "adebcfgh": the piece now ends at position 5.
    if (From + Count < To)
        To = To - pieceLength + 1;
    QString rest = Text;
    rest.remove(begin, end - begin);
    const qint64 restLength = length - pieceLength;
    if (To >= restLength)
        return rest + piece;
    if (To < 1)
        return piece + rest;
    // Needs a TUnits of its own, because To now counts in rest and not in Text.
    rest.insert(TUnits(rest, Bytes).Index(To - 1), piece);
    return rest;
}

void TBatchMethodMove::Apply(const TRenInfoList &Items, bool Test)
{
    Q_UNUSED(Test);
    TTagParser &parser = TagParser();
    const QString from = ClampPositionSpec(parser.Normalize(MoveFrom));
    const QString to = ClampPositionSpec(parser.Normalize(MoveTo));
    const QString count = ClampPositionSpec(parser.Normalize(MoveCount));
    qint32 code = TTagParser::Validate(from);
    if (code == scOk)
        code = TTagParser::Validate(to);
    if (code == scOk)
        code = TTagParser::Validate(count);

    for (qsizetype i = 0; i < Items.size(); ++i) {
        TRenInfo *item = Items.at(i);
        if (!Condition.IsMatch(item))
            continue;
        if (code != scOk) {
            // This method stores its code whatever the earlier one.
            item->SetErrorCode(code);
            continue;
        }
        const QString before = GetApplyToText(item, ApplyTo);
        QString text;
        try {
            const qint32 index = qint32(i);
            // Resolved first, since the count is always measured from fromPos and a relative
            // target starts there too.
            const int fromPos = ResolvePositionSpec(before, from, index, 1, *item, false, Backwards, RegularExpressions);
            const int toStart = Relative && !RegularExpressions ? fromPos : 1;
            const int toPos = ResolvePositionSpec(before, to, index, toStart, *item, false, Backwards, RegularExpressions);
            const int countPos = ResolvePositionSpec(before, count, index, fromPos, *item, true, Backwards,
                                                     RegularExpressions);
            text = MoveTextPiece(before, fromPos, countPos, toPos, Backwards, RegularExpressions);
        } catch (const ERegexError &e) {
            // The item's text stays as it was, and the run goes on with the next item.
            SetRegexError(item, e);
            continue;
        }
        UpdateApplyToText(item, ApplyTo, before, text);
    }
}

const TMethodFields &TBatchMethodMove::Fields() const
{
    using M = TBatchMethodMove;
    static const TMethodFields fields {
        TextField("movefrom", &M::MoveFrom).LineBreaks().EmptyAs(QStringLiteral("1")),
        TextField("movecount", &M::MoveCount).LineBreaks().EmptyAs(QStringLiteral("1")),
        TextField("moveto", &M::MoveTo).LineBreaks().EmptyAs(QStringLiteral("1")),
        BoolField("relative", &M::Relative),
        BoolField("backwards", &M::Backwards),
        ApplyToField(&M::ApplyTo),
        BoolField("regularexpressions", &M::RegularExpressions),
    };
    return fields;
}
