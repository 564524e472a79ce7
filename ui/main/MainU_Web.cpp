// The update check (automatic at start, and from the Help menu) and the GPS
// values window, on the main window.
//
// The automatic check asks on a worker thread; the update ini is read and
// written here, on the window thread, before it starts and after it ended.
// The Help menu's check waits on the window thread, a few seconds at most.

#include "core/BatchList.h"
#include "core/ItemAnalysis.h"
#include "core/LangTranslator.h"
#include "core/RenInfo.h"
#include "core/Updater.h"
#include "core/lang.h"
#include "core/uConfig.h"
#include "core/uGPSCacher.h"
#include "ui/dialogs/GPSValuesU.h"
#include "ui/helpers/GuiHelper.h"
#include "ui/main/MainU.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>

namespace {

constexpr int HelpCheckTimeoutMs = 5000;

QString WebTr(const char *English)
{
    return TLangTranslator::Text(QString::fromUtf8(English));
}

// The ini's client text, created and saved on first use.
TUpdateState UpdateStateWithClient(const QString &File)
{
    TUpdateState State = LoadUpdateState(File);
    if (State.Client.isEmpty()) {
        State.Client = NewUpdateClient();
        SaveUpdateState(File, State);
    }
    return State;
}

}  // namespace

void TQorvMain::SetupWebControls()
{
    // The Help menu's entry (built with the menu) asks at once.
    mniCheckForUpdates = PopupHelp->findChild<QAction *>(QStringLiteral("mniCheckNewVersion"));
    Q_ASSERT(mniCheckForUpdates);
    connect(mniCheckForUpdates, &QAction::triggered, this, &TQorvMain::mniCheckForUpdatesClick);

    mniGPSValues->setEnabled(true);
    connect(mniGPSValues, &QToolButton::clicked, this, &TQorvMain::mniGPSValuesClick);
}

void TQorvMain::CheckForUpdateAtStart()
{
    if (FUpdaterThread)
        return;
    const QString File = UpdateIniFileName();
    const TUpdateState State = UpdateStateWithClient(File);
    switch (UpdateActionAtStart(State, ProgramVersionNumber(), QDateTime::currentDateTime())) {
    case TUpdateStartAction::usShowNotice: ShowUpgradePanel(); return;
    case TUpdateStartAction::usNothing: return;
    case TUpdateStartAction::usCheck: break;
    }
    FUpdaterThread.reset(new TUpdaterThread(State.Client), [](TUpdaterThread *T) {
        T->requestInterruption();
        T->wait();
        delete T;
    });
    FUpdaterThread->setStackSize(4 * 1024 * 1024);
    const QPointer<TUpdaterThread> Thread = FUpdaterThread.get();
    connect(Thread, &QThread::finished, this, [this, Thread] {
        if (!Thread || Thread != FUpdaterThread.get())
            return;
        const bool HasUpdate = Thread->Result();
        FUpdaterThread.reset();
        UpdaterThreadTerminate(HasUpdate);
    });
    FUpdaterThread->start();
}

void TQorvMain::UpdaterThreadTerminate(bool HasUpdate)
{
    const QString File = UpdateIniFileName();
    TUpdateState State = LoadUpdateState(File);
    if (HasUpdate)
        ShowUpgradePanel();
    State.Time = QDateTime::currentDateTime();
    State.CurrentVersion = ProgramVersionNumber();
    State.HasUpdate = HasUpdate;
    SaveUpdateState(File, State);
}

void TQorvMain::mniCheckForUpdatesClick()
{
    const TUpdateState State = UpdateStateWithClient(UpdateIniFileName());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TUpdateAnswer Answer = TUpdater(State.Client).CheckOnThisThread(HelpCheckTimeoutMs);
    QApplication::restoreOverrideCursor();
    switch (Answer) {
    case TUpdateAnswer::uaNewVersion:
        if (QMessageBox::question(
                this, QStringLiteral("Nimbrel"), LangText("msg_info_newversion"), QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes)
            lblUpgradeNowClick();
        break;
    case TUpdateAnswer::uaNoNewVersion:
        QMessageBox::information(this, QStringLiteral("Nimbrel"), LangText("msg_info_nonewversion"));
        break;
    case TUpdateAnswer::uaFailed:
        QMessageBox::critical(this, QStringLiteral("Nimbrel"), LangText("msg_error_checkupdates"));
        break;
    }
}

void TQorvMain::mniGPSValuesClick()
{
    if (FRunning || FAdding || !FCurrentList)
        return;
    bool Changed = false;
    {
        TGPSValuesForm Dlg(FCurrentList, this);
        Dlg.OnPrepareItems = [](TBatchList *Items) {
            for (int I = 0; I < Items->Count(); ++I)
                ReadGpsMeta(*Items->GetItem(I));
            FetchGpsLocations(Items);
        };
        Changed = Dlg.exec() == QDialog::Accepted;
    }
    if (Changed)
        TBItem6Click();
}
