// The item details and preview panels of the left side panel.

#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/main/ItemDetailsU.h"
#include "ui/main/ItemPreviewU.h"
#include "ui/main/MainU.h"

#include <QApplication>
#include <QLineEdit>

void TQorvMain::CreateItemPanels()
{
    FDetailsFrame = new TfrmItemDetails(this);
    FPreviewFrame = new TfrmItemPreview(this);
    SetDetailsWidget(FDetailsFrame);
    SetPreviewWidget(FPreviewFrame);
    // A hidden page reads nothing; it gets the item when it is shown. A null
    // item always goes through: the pages must let go of an item being freed.
    connect(this, &TQorvMain::FocusedItemChanged, this, [this](TRenInfo *Item) {
        if (!Item || FDetailsFrame->isVisible())
            FDetailsFrame->SetItem(Item);
        if (!Item || FPreviewFrame->isVisible())
            FPreviewFrame->SetItem(Item);
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        auto *Edit = qobject_cast<QLineEdit *>(Now);
        if (Edit && !Edit->isReadOnly() && Edit->window() == this && !FDetailsFrame->isAncestorOf(Edit))
            FLastPatternEdit = Edit;
    });
    connect(FDetailsFrame, &TfrmItemDetails::TagDoubleClicked, this, [this](const QString &Tag) {
        if (FLastPatternEdit && FLastPatternEdit->isEnabled() && FLastPatternEdit->isVisible()) {
            InsertTagText(FLastPatternEdit, Tag);
            FLastPatternEdit->setFocus();
        }
    });
}
