// The method bar of the main window: adding, deleting, moving, duplicating,
// changing the kind, clearing, method-set files and the recent presets.
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffPaths.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/Batchmethod_Replace.h"
#include "engine/MethodList.h"
#include "tests/support/ModalWatcher.h"
#include "ui/dialogs/MethodFrameRemovePatternU.h"
#include "ui/dialogs/MethodUI.h"
#include "ui/helpers/column.h"
#include "ui/main/ItemsListHelper.h"
#include "ui/main/MainU.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

class MethodBar : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        OldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        ClearDataFolderCache();
        Config().SetDefaults();
        Config().Language = QStringLiteral("en");
        Config().MainCheckForUpdates = false;
        LoadConfigColumns();
        W = std::make_unique<TQorvMain>();
        W->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W.get()));
        Timer = W->findChild<QTimer *>("StartBatchTimer");
        ASSERT_TRUE(Timer);
    }
    void TearDown() override
    {
        W.reset();
        qputenv("XDG_CONFIG_HOME", OldConfig);
        ClearDataFolderCache();
    }
    QAction *Action(const char *Name) { return W->findChild<QAction *>(QString::fromLatin1(Name)); }
    // Triggers an action and answers whether it restarted the preview timer.
    bool Trigger(const QString &Name)
    {
        QAction *A = W->findChild<QAction *>(Name);
        EXPECT_TRUE(A) << Name.toStdString();
        if (!A)
            return false;
        Timer->stop();
        A->trigger();
        return Timer->isActive();
    }
    // The kinds of the list, with the expanded one in brackets.
    QString Kinds()
    {
        QStringList Out;
        TMethodList *L = W->MethodList();
        for (int I = 0; I < L->Count(); ++I) {
            const QString Id = L->Method(I)->GetMethodId();
            Out << (L->Entry(I)->IsExpanded() ? "[" + Id + "]" : Id);
        }
        return Out.join(' ');
    }

    QTemporaryDir Root;
    QByteArray OldConfig;
    std::unique_ptr<TQorvMain> W;
    QTimer *Timer = nullptr;
};

TEST_F(MethodBar, AddDeleteMoveDuplicateAndChangeEditTheListAndRestartThePreview)
{
    // The menu follows the registry's order.
    auto *Add = W->findChild<QMenu *>("AddMethodPopup");
    ASSERT_TRUE(Add);
    QStringList MenuIds;
    for (QAction *A : Add->actions())
        if (!A->isSeparator())
            MenuIds << A->data().toString();
    QStringList IndexIds;
    for (const TMethodIndexEntry &E : GetMethodIndex().Entries())
        if (!E.IsSeparator())
            IndexIds << E.MethodClass->MethodId;
    EXPECT_EQ(MenuIds, IndexIds);
    EXPECT_FALSE(Action("actMethodRemove")->isEnabled());
    EXPECT_FALSE(Action("actMethodClear")->isEnabled());

    struct Step
    {
        const char *Action;
        const char *After;
    };
    const Step Steps[] = {
        {"mniAdd_newname", "[newname]"},
        {"mniAdd_replace", "newname [replace]"},
        {"mniAdd_swap", "newname replace [swap]"},
        // With the second of three selected, the new one lands third.
        {"actMethodUp", "newname [swap] replace"},
        {"mniAdd_add", "newname swap [add] replace"},
        {"actMethodTop", "[add] newname swap replace"},
        {"actMethodBottom", "newname swap replace [add]"},
        {"actMethodDown", "newname swap replace [add]"},  // already last: no change
        {"actMethodDuplicate", "newname swap replace add [add]"},
        {"actMethodTop", "[add] newname swap replace add"},
        {"mniChange_replace", "[replace] newname swap replace add"},
        {"actMethodBottom", "newname swap replace add [replace]"},
        // Deleting the last one expands the new last one.
        {"actMethodRemove", "newname swap replace [add]"},
        {"actMethodUp", "newname swap [add] replace"},
        {"actMethodRemove", "newname swap [replace]"},
    };
    for (const Step &S : Steps) {
        const QString Before = Kinds();
        const bool Restarted = Trigger(QString::fromLatin1(S.Action));
        EXPECT_EQ(Kinds(), QString::fromLatin1(S.After)) << S.Action << " after " << Before.toStdString();
        EXPECT_EQ(Restarted, Before != Kinds()) << S.Action;
    }
    // Duplicating copies the settings.
    auto *R = static_cast<TBatchMethodReplace *>(W->MethodList()->Method(2));
    R->Replace = QStringLiteral("abc");
    EXPECT_TRUE(Trigger("actMethodDuplicate"));
    EXPECT_EQ(static_cast<TBatchMethodReplace *>(W->MethodList()->Method(3))->Replace, "abc");
    EXPECT_EQ(W->MethodContainer()->Panels().size(), 4);

    // Unchecking all methods is a change of what runs.
    EXPECT_TRUE(Trigger("actMethodUncheckAll"));
    EXPECT_EQ(W->ActiveMethodCount(), 0);
    EXPECT_TRUE(Action("actMethodTop")->isEnabled());
    EXPECT_FALSE(Action("actMethodBottom")->isEnabled());
}

TEST_F(MethodBar, ClearAsksFirst)
{
    Trigger("mniAdd_newname");
    Trigger("mniAdd_replace");
    {
        TModalWatcher No(QMessageBox::No);
        EXPECT_FALSE(Trigger("actMethodClear"));
        EXPECT_EQ(No.Messages, QStringList {"Clear method list?"});
        EXPECT_EQ(W->MethodCount(), 2);
    }
    TModalWatcher Yes(QMessageBox::Yes);
    EXPECT_TRUE(Trigger("actMethodClear"));
    EXPECT_EQ(W->MethodCount(), 0);
    EXPECT_FALSE(W->findChild<QWidget *>("lblNoMethodsFound")->isHidden());
    // Cleared methods leave their settings as the defaults of their kind.
    EXPECT_NE(Config().GetMethodDefaults("replace"), nullptr);
}

TEST_F(MethodBar, ASavedListLoadsBackTheSameAndJoinsTheRecentList)
{
    Trigger("mniAdd_newname");
    Trigger("mniAdd_replace");
    static_cast<TBatchMethodReplace *>(W->MethodList()->Method(1))->Replace = QStringLiteral("from");
    Trigger("mniAdd_add");
    // A fresh method holds a few values its own reader puts in range; compare
    // what a reader makes of them.
    for (TBatchMethod *M : W->RunMethods())
        M->LoadFromJSON(M->SaveToJSON());
    const auto Saved = TBatchMethodPersist::SaveToJSON(W->RunMethods(), nullptr, bmRename, QString(), false);

    const QString Path = Root.filePath("set.qorv");
    // One watcher answers the question and the error box alike.
    TModalWatcher Watcher(QMessageBox::Yes);
    Watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *D = qobject_cast<QFileDialog *>(Dialog)) {
            D->selectFile(Path);
            QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
        }
    };
    Action("actMethodSave")->trigger();
    ASSERT_TRUE(QFileInfo(Path).isFile());
    EXPECT_EQ(Config().MethodsRecent, QStringList {Path});
    auto *Combo = W->findChild<QComboBox *>("PresetsCombo");
    EXPECT_EQ(Combo->currentText(), "set");

    Trigger("actMethodClear");
    ASSERT_EQ(W->MethodCount(), 0);
    EXPECT_EQ(Combo->currentIndex(), -1);
    EXPECT_TRUE(Trigger("actMethodLoad"));
    EXPECT_EQ(Kinds(), "newname replace [add]");
    EXPECT_EQ(TBatchMethodPersist::SaveToJSON(W->RunMethods(), nullptr, bmRename, QString(), false), Saved);

    // A file that cannot be read leaves the list as it was and says why.
    QFile Bad(Root.filePath("bad.qorv"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write("{ not json");
    Bad.close();
    Watcher.OnDialog = [&](QWidget *Dialog) {
        if (auto *D = qobject_cast<QFileDialog *>(Dialog)) {
            D->selectFile(Bad.fileName());
            QMetaObject::invokeMethod(D, "accept", Qt::QueuedConnection);
        }
    };
    Action("actMethodLoad")->trigger();
    EXPECT_EQ(Kinds(), "newname replace [add]");
    ASSERT_EQ(Watcher.Messages.size(), 2);
    EXPECT_TRUE(Watcher.Messages.last().startsWith("Error"));
    EXPECT_EQ(Config().MethodsRecent, QStringList {Path});
}

TEST_F(MethodBar, TheRecentListKeepsTwentyNewestFirstAndForgetsGoneFiles)
{
    for (int I = 0; I < 21; ++I)
        W->AddRecentMethodFile(Root.filePath(QStringLiteral("p%1.qorv").arg(I)));
    W->AddRecentMethodFile(Root.filePath("p5.qorv"));  // once only, moved to the front
    const QStringList &R = Config().MethodsRecent;
    ASSERT_EQ(R.size(), 20);
    EXPECT_EQ(R.first(), Root.filePath("p5.qorv"));
    EXPECT_EQ(R.at(1), Root.filePath("p20.qorv"));
    EXPECT_FALSE(R.contains(Root.filePath("p0.qorv")));
    EXPECT_EQ(R.count(Root.filePath("p5.qorv")), 1);
    auto *Combo = W->findChild<QComboBox *>("PresetsCombo");
    ASSERT_EQ(Combo->count(), 20);
    EXPECT_EQ(Combo->itemText(1), "p20");

    // None of them exists: choosing one reports it and forgets it.
    TModalWatcher Watcher;
    W->PresetsComboSelect(1);
    ASSERT_EQ(Watcher.Messages.size(), 1);
    EXPECT_TRUE(Watcher.Messages.first().contains("File not found: " + Root.filePath("p20.qorv")));
    EXPECT_EQ(Config().MethodsRecent.size(), 19);
    EXPECT_EQ(Combo->count(), 19);
}

TEST_F(MethodBar, ANewMethodHoldsTheValuesItsStoredFormReadsBack)
{
    // No stored defaults: the bar's new trim trims the set an empty one
    // reads as, and a new renumber finds the first number.
    Trigger("mniAdd_trim");
    Trigger("mniAdd_renumber");
    TMethodList *L = W->MethodList();
    ASSERT_EQ(L->Count(), 2);
    for (int I = 0; I < L->Count(); ++I) {
        TBatchMethod *M = L->Method(I);
        static_cast<TMethodUI *>(L->Entry(I))->MethodFrame->ControlChanged();
        const nlohmann::ordered_json Stored = M->SaveToJSON();
        auto Back = TBatchMethodPersist::CreateMethod(M->GetMethodId());
        Back->LoadFromJSON(Stored);
        EXPECT_EQ(Back->SaveToJSON(), Stored) << M->GetMethodId().toStdString();
    }
    EXPECT_EQ(L->Method(0)->SaveToJSON().value("characters", ""), " .,_-");
    EXPECT_EQ(L->Method(1)->SaveToJSON().value("numberposition", 0), 1);
}

TEST_F(MethodBar, AnInvalidExpressionTypedInAFrameShowsInTheGridWithoutADialog)
{
    const QString Path = Root.filePath("a12b3.txt");
    QFile File(Path);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.close();
    W->AddFiles({Path});
    Trigger("mniAdd_removepattern");
    auto *Frame
        = qobject_cast<TMethodFrameRemovePattern *>(static_cast<TMethodUI *>(W->MethodList()->Entry(0))->MethodFrame);
    ASSERT_TRUE(Frame);
    TModalWatcher Watcher;
    Frame->chkRegularExpressions->setChecked(true);
    QTest::keyClicks(Frame->edtPattern, "a(b");
    TRenInfo *Item = W->ItemsHelper()->ItemAt(0);
    ASSERT_TRUE(Item);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item->ErrorCode() == scInvalidRegex; }, 5000)) << Item->ErrorCode();
    const int ErrorColumn = W->CurrentColumns().IndexOfKind(ckError) + 1;
    ASSERT_GT(ErrorColumn, 0);
    const QString Shown = W->ItemsHelper()->Model()->index(0, ErrorColumn).data().toString();
    EXPECT_FALSE(Shown.isEmpty());
    EXPECT_TRUE(Watcher.Messages.isEmpty()) << Watcher.Messages.join(" | ").toStdString();

    // Closing the bracket makes the expression good again.
    QTest::keyClicks(Frame->edtPattern, ")");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Item->ErrorCode() == scOk; }, 5000)) << Item->ErrorCode();
}

}  // namespace
