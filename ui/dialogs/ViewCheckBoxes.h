#pragma once

// Fusion draws the frame of an item view's check box in the window colour
// made darker, which on the dark palette is as dark as the view itself: an
// unchecked box is then invisible. A lighter window colour for the view
// alone makes the frames show; the view paints nothing else in that colour.

#include "ui/helpers/GuiHelper.h"

#include <QAbstractItemView>
#include <QPalette>

inline void ShowCheckBoxes(QAbstractItemView *View)
{
    if (!View || !TAppGuiHelper::Colors().DarkMode)
        return;
    QPalette P = View->palette();
    P.setColor(QPalette::Window, QColor(0x90, 0x90, 0x90));
    View->setPalette(P);
}
