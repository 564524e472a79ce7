#pragma once

// The output-folder method of copy and move batches: sets the new folder of
// every item from a tag pattern. It is not in the method menu; the window
// keeps one and the runner applies it before the listed methods.
//
// On Linux a pattern is absolute when it starts with '/' (or '\'), else it
// is relative to each item's folder; '\' separates folders like '/'.
// "." and ".." are resolved only where the user wrote them as a whole folder
// part: a tag whose value is "." or ".." never climbs out of the intended
// folder, its dots are replaced like any other character a tag value may not
// hold ("rename.replacechar"). The result is always a clean absolute folder
// with a trailing '/', so the undo record accepts it.

#include "engine/BatchMethod.h"

#include <QString>

class TBatchMethodOutputFolder : public TBatchMethod
{
public:
    TBatchMethodOutputFolder() = default;

    QString GetDisplayName() const override { return QString(); }
    void Apply(const TRenInfoList &Items, bool Test) override;
    const TMethodFields &Fields() const override;
    QString GetMethodId() const override { return QStringLiteral("outputfolder"); }
    QString GetTagText() const override { return OutputFolder; }

    QString OutputFolder;   // target-folder pattern, absolute or relative to each item's folder
};
