#pragma once

// The list method: line 1 of a list of new names goes to the first item,
// line 2 to the second, and so on; items beyond the last line keep their
// names. Lines may hold tags. Every item of the list takes part: the
// condition is not consulted, and a line's validation result is stored on
// its item whatever code the item had.
//
// Safety: an expanded line longer than MaxListNameLength gives the item 104
// "Filename too long" and leaves its name alone.

#include "engine/BatchMethod.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Longest working text (UTF-16 units) a line may expand to, as for the
// replace method: far beyond any file name.
inline constexpr qsizetype MaxListNameLength = 64 * 1024;

class TBatchMethodList : public TBatchMethod
{
public:
    TBatchMethodList() = default;

    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    // The lines as one text, a line break after each.
    QString GetTagText() const override;

    QStringList NewNames;   // one new name (pattern) per line
    TApplyTo ApplyTo = TApplyTo::Name;
};

// The lines of a stored text: CR LF, CR and LF each end a line; a last line
// break adds no empty line.
QStringList ListMethodTextLines(const QString &Text);
// The lines as one text, LineBreak after each line.
QString ListMethodLinesText(const QStringList &Lines, const QString &LineBreak);
