#include "ui/dialogs/MethodFrameFactory.h"

#include "engine/MethodRegistry.h"

#include <QHash>

namespace {

// Method id -> frame maker. The frame modules' rows go here, not in
// registration objects of their own: a static library drops an object file
// nothing references.
QHash<QString, TMethodFrameCreator> &Frames()
{
    static QHash<QString, TMethodFrameCreator> frames;
    return frames;
}

}  // namespace

TMethodFrameCreator FindMethodFrame(const QString &MethodId)
{
    return Frames().value(MethodId);
}

bool RegisterMethodFrame(const QString &MethodId, TMethodFrameCreator Creator)
{
    if (!MethodKindById(MethodId))
        return false;
    Frames().insert(MethodId, std::move(Creator));
    return true;
}
