/*
 * Builds a coloured band of link-like buttons for targets that already exist and runs the chosen
 * action on those targets. Three of the links lead into RunTargetFilesAction, which takes the
 * current list from a hook, picks out the occupied target paths and passes them to a modal dialog.
 * The other two links only emit signals for the owner to answer. The hooks are read at the moment
 * of the click, so they have to be set before that; without a current list the action ends at
 * once.
 */
#include "ui/main/ErrorsFrameU.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "platform/NoReplace.h"
#include "ui/dialogs/TargetFileActionsU.h"
#include "ui/helpers/GuiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A flat push button under a style sheet looks like a link but keeps the clicked signal and
// keyboard handling of a button. The dark-mode flag is read once, when the button is built.
QPushButton *MakeLink(QWidget *Owner, const QString &Name, const QString &Caption)
{
    auto *link = new QPushButton(Caption, Owner);
    link->setObjectName(Name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(TAppGuiHelper::Colors().DarkMode
            ? QStringLiteral("QPushButton { color: white; text-decoration: underline; "
                             "border: none; padding: 1px 4px; }")
            : QStringLiteral("QPushButton { text-decoration: underline; border: none; "
                             "padding: 1px 4px; }"));
    return link;
}

}  // namespace

TErrorsFrame::TErrorsFrame(QWidget *Owner)
    : QWidget(Owner)
{
    setObjectName(QStringLiteral("ErrorsFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlErrorExists = new QWidget(this);
    pnlErrorExists->setObjectName(QStringLiteral("pnlErrorExists"));
    auto *layout = new QVBoxLayout(pnlErrorExists);
    layout->setContentsMargins(6, 4, 6, 4);
    lblExistingFilesDescription
        = new QLabel(tr("Some of the target files already exist. Choose an action below."), pnlErrorExists);
    lblExistingFilesDescription->setObjectName(QStringLiteral("lblExistingFilesDescription"));
    lblExistingFilesDescription->setWordWrap(true);
    layout->addWidget(lblExistingFilesDescription);
    auto *row = new QHBoxLayout;
    lblApplyActionToExistingTargets = new QLabel(tr("Apply action to existing target files:"), pnlErrorExists);
    linkMoveToFolder = MakeLink(pnlErrorExists, QStringLiteral("linkMoveToFolder"), tr("Move to a folder..."));
    linkMoveToRecycleBin
        = MakeLink(pnlErrorExists, QStringLiteral("linkMoveToRecycleBin"), tr("Move to recycle bin..."));
    linkRenameFiles = MakeLink(pnlErrorExists, QStringLiteral("linkRenameFiles"), tr("Rename files..."));
    linkNameCollisionRule
        = MakeLink(pnlErrorExists, QStringLiteral("linkNameCollisionRule"), tr("Name collision rule..."));
    linkRefresh = MakeLink(pnlErrorExists, QStringLiteral("linkRefresh"), tr("Refresh"));
    row->addWidget(lblApplyActionToExistingTargets);
    for (QPushButton *link :
        {linkMoveToFolder, linkMoveToRecycleBin, linkRenameFiles, linkNameCollisionRule, linkRefresh})
        row->addWidget(link);
    // The stretch takes the spare width, so the label and links stay together at the left.
    row->addStretch(1);
    layout->addLayout(row);
    outer->addWidget(pnlErrorExists);
    // A warning band, so that it is not taken for part of the list.
    pnlErrorExists->setAutoFillBackground(true);
    // The palette is copied, changed and set back, because palette() gives read-only access.
    // Window is the role that the automatic background fill paints with.
    QPalette p = pnlErrorExists->palette();
    p.setColor(
        QPalette::Window, TAppGuiHelper::Colors().DarkMode ? QColor(0x5a, 0x2a, 0x2a) : QColor(0xff, 0xec, 0xd0));
    pnlErrorExists->setPalette(p);

    connect(linkMoveToFolder, &QPushButton::clicked, this,
        [this] { RunTargetFilesAction(TfrmTargetFilesAction::taMoveToFolder); });
    connect(linkMoveToRecycleBin, &QPushButton::clicked, this,
        [this] { RunTargetFilesAction(TfrmTargetFilesAction::taMoveToRecycleBin); });
    connect(linkRenameFiles, &QPushButton::clicked, this,
        [this] { RunTargetFilesAction(TfrmTargetFilesAction::taRename); });
    connect(linkNameCollisionRule, &QPushButton::clicked, this, &TErrorsFrame::NameCollisionRuleRequested);
    connect(linkRefresh, &QPushButton::clicked, this, &TErrorsFrame::RefreshRequested);
}

std::unique_ptr<TBatchList> TErrorsFrame::CollectExistingTargets(const TBatchList &List)
{
    auto targets = std::make_unique<TBatchList>();
    for (const TRenInfo *item : List.Items()) {
        // Both conditions are needed: an unmarked item may still carry the status, and a marked
        // one may have another status or none.
        if (!item->Checked() || item->ErrorCode() != scFileExists)
            continue;
        // The new path is collected, not the item's present one: the action is meant for the file
        // that occupies the name. For an item a.txt to be renamed to b.txt, the entry is b.txt.
        // The disk is asked whether that path is a folder, since the occupant need not be of the
        // same kind as the item.
        const QString target = item->GetNewFullPath();
        targets->Add(new TRenInfo(target, !IsExistingFolder(target)));
    }
    return targets;
}

bool TErrorsFrame::RunTargetFilesAction(int Action)
{
    TBatchList *current = OnCurrentList ? OnCurrentList() : nullptr;
    if (!current)
        return false;
    // Declared before the dialog, so the collected list is destroyed after it; the dialog is given
    // only a raw pointer to the list.
    std::unique_ptr<TBatchList> targets = CollectExistingTargets(*current);
    if (targets->Count() == 0)
        return false;
    TfrmTargetFilesAction dialog(window());
    dialog.SetActionType(Action);
    dialog.SetItems(targets.get());
    dialog.OnBeginRun = OnBeginRun;
    dialog.OnEndRun = OnEndRun;
    dialog.OnCreateRealRunner = OnCreateRealRunner;
    dialog.OnExecuteRealRunner = OnExecuteRealRunner;
    // Emitted before exec(), which does not return until the dialog closes; a directly connected
    // slot can still reach the prepared dialog here.
    emit DialogOpening(&dialog);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // A dialog that was cancelled may already have changed files, and the preview would then be
    // out of date, so a refresh is requested in that case too. The return value still reports only
    // whether OK closed the dialog.
    if (ok || dialog.ChangedFiles())
        emit RefreshRequested();
    return ok;
}
