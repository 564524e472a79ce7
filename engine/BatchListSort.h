#pragma once

#include <QString>

class TBatchList;

// Sorts the list by the expansion of a tag expression, compared naturally;
// descending reverses the order. An expression that does not validate raises
// ENimbrelException with the status text of its code, and the list is left
// as it was. Uses a parser of its own, so the process-wide parser's state is
// untouched.
void SortItemsByTag(TBatchList &List, const QString &Expression, bool Descending);
