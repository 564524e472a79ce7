/*
 * Orders a batch list by the text a tag expression gives for each item: the expression is
 * validated, expanded once per item into a table, and the sort then compares table entries only.
 */
#include "engine/BatchListSort.h"

#include "core/BatchList.h"
#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "engine/uTagParser.h"

#include <QHash>

void SortItemsByTag(TBatchList &List, const QString &Expression, bool Descending)
{
    TTagParser Parser;
    const QString Pattern = Parser.Normalize(Expression);
    const qint32 Code = TTagParser::Validate(Pattern);
    if (Code != 100)
        throw ENimbrelException(StatusCodeText(Code));

    // Each item is expanded once, with its position before the sort.
    QHash<TRenInfo *, QString> Keys;
    Keys.reserve(List.Count());
    const TTagPattern Prepared = Parser.Prepare(Pattern);
    for (qint32 I = 0; I < List.Count(); ++I) {
        TRenInfo *Item = List.GetItem(I);
        Keys.insert(Item, Parser.Expand(Prepared, I, *Item));
    }
    List.Sort([&](TRenInfo *A, TRenInfo *B) {
        const int R = NaturalCompare(Keys.value(A), Keys.value(B));
        // Negating the result leaves equal keys at 0, so ties count as ties in both directions.
        return Descending ? -R : R;
    });
}
