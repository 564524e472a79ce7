// The item details and preview panels of the left side panel.

#include "ui/dialogs/MethodFrameCommon.h"
#include "ui/main/ItemDetailsU.h"
#include "ui/main/ItemPreviewU.h"
#include "ui/main/MainU.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>

void TQorvMain::CreateItemPanels()
{
    FDetailsFrame = new TfrmItemDetails(this);
    FPreviewFrame = new TfrmItemPreview(this);
    SetDetailsWidget(FDetailsFrame);
    SetPreviewWidget(FPreviewFrame);
    // A hidden page reads nothing; it gets the item when it is shown. A null
    // item always goes through: the pages must let go of an item being freed.
    // A page may be given another widget later: the panels are then gone.
    const QPointer<TfrmItemDetails> Details = FDetailsFrame;
    const QPointer<TfrmItemPreview> Preview = FPreviewFrame;
    connect(this, &TQorvMain::FocusedItemChanged, this, [Details, Preview](TRenInfo *Item) {
        if (Details && (!Item || Details->isVisible()))
            Details->SetItem(Item);
        if (Preview && (!Item || Preview->isVisible()))
            Preview->SetItem(Item);
    });
    connect(qApp, &QApplication::focusChanged, this, [this, Details](QWidget *, QWidget *Now) {
        auto *Edit = qobject_cast<QLineEdit *>(Now);
        if (Edit && !Edit->isReadOnly() && Edit->window() == this && !(Details && Details->isAncestorOf(Edit)))
            FLastPatternEdit = Edit;
    });
    connect(FDetailsFrame, &TfrmItemDetails::TagDoubleClicked, this, [this](const QString &Tag) {
        if (FLastPatternEdit && FLastPatternEdit->isEnabled() && FLastPatternEdit->isVisible()) {
            InsertTagText(FLastPatternEdit, Tag);
            FLastPatternEdit->setFocus();
        }
    });
}
