#pragma once

// The frame factory: how the settings frame of each method kind is made,
// keyed by the kind's id in engine/MethodRegistry. A frame module adds its
// row to the table in MethodFrameFactory.cpp; the main window asks here and
// disables, with a tool tip, what has no frame yet.

#include <QString>
#include <functional>

class QWidget;
class TBatchMethod;

using TMethodFrameCreator = std::function<QWidget *(TBatchMethod &Method, QWidget *Parent)>;

// The frame maker of the kind MethodId; empty when the kind has no frame.
TMethodFrameCreator FindMethodFrame(const QString &MethodId);

// Sets the frame maker of MethodId; false (and nothing set) when MethodId is
// no kind of the method registry.
bool RegisterMethodFrame(const QString &MethodId, TMethodFrameCreator Creator);
