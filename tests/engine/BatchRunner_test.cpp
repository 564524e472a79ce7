/*
 * Runs TBatchRunner against real files in a temporary folder and checks the codes, the new names,
 * the disk and the undo records it leaves. Most tests write files whose content is their own name,
 * tell Map which name becomes which, call Run(true) for a preview or Run(false) for the real
 * batch, and then read the items and the folder. Because the content stays with a file, it shows
 * which file ended up under a name. The fixture's Root, List, Map and Runner are shared by the
 * helpers, so a test that switches to another folder has to change Root before it adds files. The
 * recording runner's hooks count calls, answer the questions and let a test read state or change
 * the disk in the middle of a run.
 */
#include "core/BatchList.h"
#include "core/PascalDate.h"
#include "core/StuffFileOps.h"
#include "core/uConfig.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/BatchRunner.h"
#include "engine/NameCollisionRule.h"
#include "engine/RunContext.h"
#include "engine/Undo.h"
#include "tests/support/TestMethods.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// Counts the hooks and answers the two questions as told.
class TRecordingRunner : public TBatchRunner
{
public:
    // The counters add up over the runs of one test. A test with several runs compares with the
    // running total or sets the counter to zero itself first.
    int BeginRuns = 0, EndRuns = 0, ErrorQuestions = 0, ExtensionQuestions = 0, MethodsApplied = 0;
    // Both answers start as yes, so a test about something else is not stopped by a question
    // halfway.
    bool AnswerErrors = true, AnswerExtension = true;
    QStringList Done;
    // Both callbacks may stay unset. The hooks test them first, since calling an empty
    // std::function throws. What a callback throws passes through the hook into Run, and the test
    // of a batch stopped halfway depends on that.
    std::function<void(TRenInfo *)> OnItemDone;
    std::function<void()> OnBeginRun;

    // Called inside Run, so a callback here can read RunContext() and the items' handlers while
    // they are installed.
    void BeginRun() override
    {
        ++BeginRuns;
        if (OnBeginRun)
            OnBeginRun();
    }
    void EndRun() override { ++EndRuns; }
    // The path is recorded before the callback runs, so Done holds the item even when the callback
    // throws. In a real batch this hook comes between two file operations, after the checks have
    // passed, which is why tests use it to play another program changing the disk.
    void ItemDone(TRenInfo *Item) override
    {
        Done.append(Item->Filename());
        if (OnItemDone)
            OnItemDone(Item);
    }
    // An answer of false stops a real batch before it renames a file. Previews do not come here,
    // which the question counts in the tests confirm.
    bool ShowErrors() override
    {
        ++ErrorQuestions;
        return AnswerErrors;
    }
    bool ConfirmExtensionChange() override
    {
        ++ExtensionQuestions;
        return AnswerExtension;
    }
    void MethodApplied() override { ++MethodsApplied; }
};

class BatchRunnerTest : public ::testing::Test
{
protected:
    // Config() outlives a single test, so the two settings that tests change are put back here
    // before each one. A fatal failure in this method keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // Root ends in a slash, so names are appended to it directly. Tests that replace Root keep
        // this form.
        Root = Dir.path() + u'/';
        Config().RenamePairRename = true;
        Config().RenameIncNrSkipUnchecked = false;
        Runner.Items = &List;
        // This is a copy of the path and does not follow Root. A test that replaces Root and then
        // looks for undo records has to set it again, because UndoFiles() searches below the
        // current Root.
        Runner.UndoFolder = Root + QStringLiteral("undo");
        Runner.Methods = {&Map};
    }

    // A file with its name as content.
    QString WriteFile(const QString &Name)
    {
        // Name may hold folders: "d/sub/x.txt" creates d/sub first and then becomes the content in
        // full. An existing file is overwritten. The checks are EXPECT and not ASSERT because a
        // fatal assertion cannot stand in a function that returns a value. The file is closed, and
        // so written out, when f goes out of scope.
        const QString path = Root + Name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Name.toUtf8());
        return path;
    }

    // The same, added to the list.
    TRenInfo *AddFile(const QString &Name, bool Marked = true)
    {
        return AddItem(WriteFile(Name), true, Marked);
    }

    // Also works for a folder that already exists because files were written into it, so a test
    // can list a folder after its children.
    TRenInfo *AddFolder(const QString &Name, bool Marked = true)
    {
        QDir().mkpath(Root + Name);
        return AddItem(Root + Name, false, Marked);
    }

    // Takes the full path as it stands, so a test can list a link, or a file reached through a
    // link. The item goes into List. A test that takes it out again with Remove still holds a
    // valid pointer and either adds it back or deletes it.
    TRenInfo *AddItem(const QString &Path, bool IsFile, bool Marked)
    {
        auto *item = new TRenInfo(Path, IsFile);
        item->SetChecked(Marked);
        List.Add(item);
        return item;
    }

    // A file that cannot be opened gives "<missing>" instead of an empty text, so a failed
    // comparison tells an absent file from an empty one.
    QString Content(const QString &Name) const
    {
        QFile f(Root + Name);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing>");
        return QString::fromUtf8(f.readAll());
    }

    // Sorted by name. A folder that does not exist gives an empty list, so the same call proves
    // that a preview wrote no record.
    QStringList UndoFiles() const
    {
        return QDir(Root + QStringLiteral("undo")).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    }

    // The order of these members matters: they are destroyed from the last to the first, so Runner
    // goes before the Map and List it points to, and the folder is deleted last. Methods and rules
    // that are locals of a test body are gone before that, so nothing may run after the body.
    QTemporaryDir Dir;
    QString Root;
    TBatchList List;
    TMapNameMethod Map;
    TRecordingRunner Runner;
};

// The item starts with the code and message of a failed run. Ending with 100 and no message proves
// that Run clears the old result before it works out a new one.
TEST_F(BatchRunnerTest, TestRunResetsItemsAndLeavesTheDiskAlone)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    a->SetErrorCode(105);
    a->SetErrorMessage(QStringLiteral("old"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("b.txt")}};
    Runner.Run(true);

    EXPECT_EQ(a->ErrorCode(), 100);
    EXPECT_TRUE(a->ErrorMessage().isEmpty());
    EXPECT_EQ(a->GetNewFullPath(), Root + QStringLiteral("b.txt"));
    EXPECT_EQ(Content(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(Runner.SuccessCount, 1);
    // CodeCounts is indexed by the code minus 100: code 100 is counted at 0, 109 at 9, 116 at 16
    // and 129 at 29.
    EXPECT_EQ(Runner.CodeCounts[0], 1);
    EXPECT_EQ(Runner.Done, QStringList{a->Filename()});
    EXPECT_EQ(Runner.BeginRuns, 1);
    EXPECT_EQ(Runner.EndRuns, 1);
    EXPECT_EQ(Runner.MethodsApplied, 1);
    EXPECT_EQ(Runner.ErrorQuestions, 0);
    EXPECT_TRUE(UndoFiles().isEmpty());
}

// The names differ in letter case alone. On a case-sensitive disk A.TXT does not exist yet, so the
// target is free, and .txt to .TXT does not count as another extension. The real run must leave
// one file, under the new spelling.
TEST_F(BatchRunnerTest, CaseOnlyRenameIsARenameOfItsOwn)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("A.TXT")}};
    Runner.Run(true);
    EXPECT_EQ(a->ErrorCode(), 100);   // no extension change either

    Runner.Run(false);
    EXPECT_EQ(a->ErrorCode(), 100);
    EXPECT_EQ(Content(QStringLiteral("A.TXT")), QStringLiteral("a.txt"));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("a.txt")));
}

TEST_F(BatchRunnerTest, CaseOnlyRenameOntoAnotherFileIsRefused)
{
    // On Linux A.TXT beside a.txt is another file, never the item itself.
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    // Written to disk but not listed, so just the look at the disk can find that the target is
    // taken.
    WriteFile(QStringLiteral("A.TXT"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("A.TXT")}};
    Runner.Run(false);
    EXPECT_EQ(a->ErrorCode(), 105);
    EXPECT_EQ(Content(QStringLiteral("a.txt")), QStringLiteral("a.txt"));
    EXPECT_EQ(Content(QStringLiteral("A.TXT")), QStringLiteral("A.TXT"));
}

// name.txt and NAME.txt count as one target because targets are compared without regard to letter
// case. With no rule set by the test, both items fail, not just the second.
TEST_F(BatchRunnerTest, SharedTargetFailsBothUnderFailAndIsNumberedByARule)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("name.txt")}, {QStringLiteral("b.txt"), QStringLiteral("NAME.txt")}};
    Runner.Run(true);
    EXPECT_EQ(a->ErrorCode(), 109);
    EXPECT_EQ(b->ErrorCode(), 109);
    EXPECT_TRUE(a->FCollision && b->FCollision);
    EXPECT_EQ(Runner.ErrorCount, 2);
    EXPECT_EQ(Runner.CodeCounts[9], 2);

    // The rule numbers across both spellings but keeps each item's own: name_001.txt, then
    // NAME_002.txt. One call to the rule handles the whole list, hence a ResolveCount of 1. The
    // second run starts again from the names the methods give, so the 109 of the first run is
    // gone.
    TAppendNumberTestRule rule;
    Runner.CollisionRule = &rule;
    Runner.Run(true);
    EXPECT_EQ(a->NewName(), QStringLiteral("name_001.txt"));
    EXPECT_EQ(b->NewName(), QStringLiteral("NAME_002.txt"));
    EXPECT_EQ(a->ErrorCode(), 130);
    EXPECT_EQ(b->ErrorCode(), 130);
    EXPECT_EQ(rule.ResolveCount, 1);
    EXPECT_EQ(rule.Items, &List);
}

TEST_F(BatchRunnerTest, SharedTargetsAreFoundAfterARuleRenamedTheFlaggedItems)
{
    QList<TRenInfo *> items;
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"})
        items << AddFile(QString::fromLatin1(name));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("x.txt")},
        {QStringLiteral("b.txt"), QStringLiteral("y.txt")}, {QStringLiteral("c.txt"), QStringLiteral("x.txt")},
        {QStringLiteral("d.txt"), QStringLiteral("y.txt")}, {QStringLiteral("e.txt"), QStringLiteral("x_001.txt")}};
    // Reads the codes at the moment of the call, so the one lambda serves after each run.
    const auto codes = [&] {
        QStringList list;
        for (const TRenInfo *item : items)
            list << QString::number(item->ErrorCode());
        return list.join(u',');
    };
    TNameCollisionRuleFail fail;
    Runner.CollisionRule = &fail;
    // a and c want x.txt, b and d want y.txt, and e alone wants x_001.txt. Four items share a
    // target and fail, while e passes.
    Runner.Run(true);
    EXPECT_EQ(codes(), QStringLiteral("109,109,109,109,100"));

    // a takes x_001.txt from the rule, which e asked for: e is the one left sharing it.
    TAppendNumberTestRule rule;
    Runner.CollisionRule = &rule;
    // The rule hands out x_001 and x_002 for a and c, and y_001 and y_002 for b and d. e was not
    // flagged when the rule ran, so it kept x_001.txt, which a now has too. Only a second search
    // for shared targets after the rule can find this, and it gives e 109 while the four renamed
    // items keep 130.
    Runner.Run(true);
    EXPECT_EQ(items[0]->NewName(), QStringLiteral("x_001.txt"));
    EXPECT_EQ(items[2]->NewName(), QStringLiteral("x_002.txt"));
    EXPECT_EQ(items[3]->NewName(), QStringLiteral("y_002.txt"));
    EXPECT_EQ(codes(), QStringLiteral("130,130,130,130,109"));
}

// No x.txt is on disk, so the 109 comes from the list alone: the new name worked out for the
// unmarked item blocks the marked one.
TEST_F(BatchRunnerTest, UnmarkedItemCountsAsSharedTarget)
{
    TRenInfo *m = AddFile(QStringLiteral("m.txt"));
    TRenInfo *u = AddFile(QStringLiteral("u.txt"), false);
    Map.NewNames = {{QStringLiteral("m.txt"), QStringLiteral("x.txt")}, {QStringLiteral("u.txt"), QStringLiteral("x.txt")}};
    Runner.Run(true);
    EXPECT_EQ(m->ErrorCode(), 109);
    EXPECT_EQ(u->ErrorCode(), 100);   // unmarked items are not checked
}

// b.txt is still on disk when a is checked, but b stands earlier in the list and will have moved
// to c.txt by then. The check therefore follows the renames in list order instead of looking at
// the disk as it is now.
TEST_F(BatchRunnerTest, ChainsInListOrderPassAndTheReverseOrderDoesNot)
{
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    Map.NewNames = {{QStringLiteral("b.txt"), QStringLiteral("c.txt")}, {QStringLiteral("a.txt"), QStringLiteral("b.txt")}};
    Runner.Run(true);
    EXPECT_EQ(b->ErrorCode(), 100);
    EXPECT_EQ(a->ErrorCode(), 100);

    Runner.Run(false);
    EXPECT_EQ(Content(QStringLiteral("c.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(Content(QStringLiteral("b.txt")), QStringLiteral("a.txt"));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("a.txt")));
    EXPECT_EQ(Runner.SuccessCount, 2);
}

TEST_F(BatchRunnerTest, ReverseChainSwapAndUnmarkedBlockerGive105)
{
    // In the reverse chain a is refused because b.txt is still there at its turn, while b itself
    // can go to c.txt. In the swap a is refused for the same reason, and since it then stays where
    // it is, a.txt is not freed for b either: both get 105. A refused item must not count as
    // having left its place.
    const struct
    {
        const char *Name;
        QList<std::pair<const char *, const char *>> Renames;   // in list order
        const char *Unmarked;                                   // file whose item is unmarked
        QList<int> Codes;
    } cases[] = {
        {"reverse chain", {{"a.txt", "b.txt"}, {"b.txt", "c.txt"}}, nullptr, {105, 100}},
        {"swap", {{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}, nullptr, {105, 105}},
        // an unmarked item never moves, so its file stays in the way
        {"unmarked earlier", {{"b.txt", "c.txt"}, {"a.txt", "b.txt"}}, "b.txt", {100, 105}},
    };
    for (const auto &c : cases) {
        // A folder of its own for each case, so that files left by the case before do not block a
        // target.
        QTemporaryDir dir;
        Root = dir.path() + u'/';
        List.Clear();
        Map.NewNames.clear();
        QList<TRenInfo *> items;
        for (const auto &[from, to] : c.Renames) {
            const QString name = QString::fromUtf8(from);
            items.append(AddFile(name, !(c.Unmarked && name == QString::fromUtf8(c.Unmarked))));
            Map.NewNames.insert(name, QString::fromUtf8(to));
        }
        Runner.Run(false);
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items.at(i)->ErrorCode(), c.Codes.at(i)) << c.Name << " item " << i;
        // Nothing was lost: every original content is still on disk.
        for (const auto &[from, to] : c.Renames) {
            // Exactly one file must hold each original content. None would mean that a file was
            // overwritten, two that it was copied.
            const QString name = QString::fromUtf8(from);
            QStringList found;
            for (const QString &f : QDir(Root).entryList(QDir::Files))
                if (Content(f) == name)
                    found.append(f);
            EXPECT_EQ(found.size(), 1) << c.Name << " " << from;
        }
    }
}

// Cleaning comes before the checks. "..." loses its dots and is then empty, which gives 108, and
// "b\t.txt..." loses the tab and the dots and passes as b.txt. A colon or a slash is not removed:
// the name stays as it is and fails with 102.
TEST_F(BatchRunnerTest, NameChecksEmptyForbiddenLengthAndCleaning)
{
    // 251 letters and ".txt" make 255, which still passes, and one letter more makes 256 and
    // fails. The wide name has just 130 characters but 256 bytes in UTF-8, so its 104 shows that
    // the limit counts bytes and not characters.
    const QString name255 = QString(251, u'n') + QStringLiteral(".txt");
    const QString name256 = QString(252, u'n') + QStringLiteral(".txt");
    const QString wide = QString(126, QChar(0xE9)) + QStringLiteral(".txt");   // 252 + 4 bytes
    const struct
    {
        QString NewName;
        int Code;
        QString Cleaned;
    } cases[] = {
        {QStringLiteral("..."), 108, QString()},
        {QStringLiteral("a:b.txt"), 102, QStringLiteral("a:b.txt")},
        {QStringLiteral("sub/b.txt"), 102, QStringLiteral("sub/b.txt")},
        {QStringLiteral("b\t.txt..."), 100, QStringLiteral("b.txt")},
        {name255, 100, name255},
        {name256, 104, name256},
        {wide, 104, wide},
    };
    for (const auto &c : cases) {
        List.Clear();
        TRenInfo *a = AddFile(QStringLiteral("a.txt"));
        Map.NewNames = {{QStringLiteral("a.txt"), c.NewName}};
        Runner.Run(true);
        // The long names are cut to 20 characters so that a failure message stays readable.
        EXPECT_EQ(a->ErrorCode(), c.Code) << c.NewName.left(20).toStdString();
        EXPECT_EQ(a->NewName(), c.Cleaned);
    }
}

TEST_F(BatchRunnerTest, ExtensionChangeIsFlaggedAndAskedBeforeAnything)
{
    // Losing the extension ("photo") or changing its letter case ("photo.JPG") is not flagged.
    // Going from .jpg to .png is.
    const struct
    {
        const char *NewName;
        int Code;
    } cases[] = {{"photo.png", 115}, {"photo", 100}, {"photo.JPG", 100}, {"other.jpg", 100}};
    for (const auto &c : cases) {
        List.Clear();
        TRenInfo *a = AddFile(QStringLiteral("photo.jpg"));
        Map.NewNames = {{QStringLiteral("photo.jpg"), QString::fromUtf8(c.NewName)}};
        Runner.Run(true);
        EXPECT_EQ(a->ErrorCode(), c.Code) << c.NewName;
    }
    // The old extension is the name's own: a dot that starts it or sits in its folder begins none.
    const struct
    {
        const char *File, *OldName, *NewName;
        // ".png" has no extension of its own, so becoming x.png gains one and is flagged.
        // "v.1.png" has .png from its last dot, and w.PNG keeps it. "x." ends in a dot with
        // nothing behind it, so x.png gains one as well. OldName goes without the folder because
        // Map looks items up by name alone.
        int Code;
    } olds[] = {{".png", ".png", "x.png", 115}, {"v.1.png", "v.1.png", "w.PNG", 100}, {"d.png/x", "x", "y.png", 115},
        {"d.png/x.", "x.", "x.png", 115}};
    for (const auto &c : olds) {
        List.Clear();
        TRenInfo *a = AddFile(QString::fromUtf8(c.File));
        Map.NewNames = {{QString::fromUtf8(c.OldName), QString::fromUtf8(c.NewName)}};
        Runner.Run(true);
        EXPECT_EQ(a->ErrorCode(), c.Code) << c.File;
    }

    // 115 still passes, but a real batch asks first; No changes nothing.
    QTemporaryDir dir;
    Root = dir.path() + u'/';
    Runner.UndoFolder = Root + QStringLiteral("undo");
    List.Clear();
    AddFile(QStringLiteral("photo.jpg"));
    Map.NewNames = {{QStringLiteral("photo.jpg"), QStringLiteral("photo.png")}};
    Runner.AnswerExtension = false;
    // The previews above have raised this counter, so it starts again to show what the refused
    // batch does.
    Runner.EndRuns = 0;
    Runner.Run(false);
    // One question in total, although four of the eight previews gave 115: previews flag the
    // change without asking. The refused batch ends before EndRun is called and before an undo
    // record is written.
    EXPECT_EQ(Runner.ExtensionQuestions, 1);
    EXPECT_EQ(Runner.EndRuns, 0);
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("photo.jpg")));
    EXPECT_TRUE(UndoFiles().isEmpty());

    Runner.AnswerExtension = true;
    Runner.Run(false);
    EXPECT_EQ(Content(QStringLiteral("photo.png")), QStringLiteral("photo.jpg"));
}

// The method fails for a.txt, yet the name typed by the user is used and the code is 129. The
// typed name is still cleaned, so its two trailing dots go.
TEST_F(BatchRunnerTest, OverrideWinsOverMethodErrors)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TCodeMethod failing;
    failing.Names = {QStringLiteral("a.txt")};
    Runner.Methods = {&failing};
    a->SetNewNameOverride(QStringLiteral("typed.txt.."));
    Runner.Run(true);
    EXPECT_EQ(a->ErrorCode(), 129);
    EXPECT_EQ(a->NewName(), QStringLiteral("typed.txt"));
    EXPECT_EQ(Runner.CodeCounts[29], 1);
}

// photo.xmp has the same base name as photo.jpg and follows it: it takes the lead's new base name
// and keeps its own extension, beach plus .xmp. The name Map holds for it is not used. The date
// from the method reaches it as well, so pairing replaces the name alone.
TEST_F(BatchRunnerTest, PairMembersFollowTheirLead)
{
    TRenInfo *lead = AddFile(QStringLiteral("photo.jpg"));
    TRenInfo *member = AddFile(QStringLiteral("photo.xmp"));
    AddFile(QStringLiteral("other.txt"));
    Map.NewNames = {{QStringLiteral("photo.jpg"), QStringLiteral("beach.jpg")},
                    {QStringLiteral("photo.xmp"), QStringLiteral("ignored.xmp")}};
    TDateMethod dates;
    dates.Modified = EncodeDateTime(2024, 5, 1, 10, 0, 0, 0);
    Runner.Methods = {&Map, &dates};
    Runner.Run(true);
    EXPECT_EQ(lead->ErrorCode(), 100);
    EXPECT_EQ(member->ErrorCode(), 128);
    EXPECT_EQ(member->NewName(), QStringLiteral("beach.xmp"));
    EXPECT_EQ(member->NewModifiedDate(), dates.Modified);

    TCodeMethod failing;
    failing.Names = {QStringLiteral("photo.jpg")};
    Runner.Methods = {&Map, &failing};
    // When the lead fails, the member gets the same code, so a side file does not go off without
    // its photo.
    Runner.Run(true);
    EXPECT_EQ(lead->ErrorCode(), 116);
    EXPECT_EQ(member->ErrorCode(), 116);

    // Without pair renaming the member is a plain item of the work list.
    Config().RenamePairRename = false;
    Runner.Methods = {&Map};
    Runner.Run(true);
    EXPECT_EQ(member->NewName(), QStringLiteral("ignored.xmp"));
    EXPECT_EQ(member->ErrorCode(), 100);
}

// Both bad files get 116, so CodeCounts[16] is 2, but ErrorCount takes the marked one alone and is
// 1. Done holds the two marked items, so the unmarked item is not reported through ItemDone.
TEST_F(BatchRunnerTest, ErrorCountsOfMarkedAndUnmarkedItems)
{
    AddFile(QStringLiteral("bad-unmarked.txt"), false);
    AddFile(QStringLiteral("bad-marked.txt"));
    AddFile(QStringLiteral("good.txt"));
    TCodeMethod failing;
    failing.Names = {QStringLiteral("bad-unmarked.txt"), QStringLiteral("bad-marked.txt")};
    Runner.Methods = {&failing};
    Runner.Run(true);
    EXPECT_EQ(Runner.ErrorCount, 1);   // marked items only, after pass 3
    EXPECT_EQ(Runner.SuccessCount, 1);
    EXPECT_EQ(Runner.CodeCounts[16], 2);
    EXPECT_EQ(Runner.CodeCounts[0], 1);
    EXPECT_EQ(Runner.Done.size(), 2);

    // A real batch asks about a failing unmarked item too; No stops it.
    failing.Names = {QStringLiteral("bad-unmarked.txt")};
    Map.NewNames = {{QStringLiteral("good.txt"), QStringLiteral("better.txt")}};
    Runner.Methods = {&failing, &Map};
    Runner.AnswerErrors = false;
    // The one failing item is now unmarked, so ErrorCount could not show it, yet the question is
    // still asked. The answer no leaves good.txt in place, and the next run with yes renames it.
    Runner.Run(false);
    EXPECT_EQ(Runner.ErrorQuestions, 1);
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("good.txt")));

    Runner.AnswerErrors = true;
    Runner.Run(false);
    EXPECT_EQ(Runner.ErrorQuestions, 2);
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("better.txt")));
}

// Run sets handlers on the items and fills the shared RunContext(). All of that has to be taken
// back even when a method throws, or the next run would begin with the state of this one.
TEST_F(BatchRunnerTest, CleanUpAfterAnException)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    bool installed = false;
    Runner.OnBeginRun = [&] {
        installed = a->FOnGpsLookup && a->FOnExifToolLoad && RunContext().Items == &List
            && RunContext().ItemCount == 1 && RunContext().StartTime > 0 && RunningBatchList() == &List;
        // Puts something into the folder counters, so that finding them empty afterwards proves a
        // real reset and not just that they were never used.
        RunContext().DirCounterKeys.append(QStringLiteral("/x/"));
        RunContext().DirCounters.push_back(3);
    };
    TThrowingMethod throwing;
    Runner.Methods = {&throwing};
    EXPECT_THROW(Runner.Run(true), std::runtime_error);
    EXPECT_TRUE(installed);
    EXPECT_FALSE(a->FOnGpsLookup);
    EXPECT_FALSE(a->FOnExifToolLoad);
    EXPECT_EQ(RunContext().Items, nullptr);
    EXPECT_EQ(RunContext().ItemCount, 0u);
    EXPECT_TRUE(RunContext().DirCounterKeys.isEmpty());
    EXPECT_TRUE(RunContext().DirCounters.empty());
    EXPECT_EQ(RunningBatchList(), nullptr);
    // EndRun belongs to a run that finishes. An exception leaves Run without calling it, and the
    // clean-up must not depend on it.
    EXPECT_EQ(Runner.EndRuns, 0);
}

// ItemCount normally covers the whole list, 3 here. With RenameIncNrSkipUnchecked it counts the
// two marked items alone. The value is taken in BeginRun because the context is empty again once
// Run returns.
TEST_F(BatchRunnerTest, RunContextCountsMarkedItemsWhenAsked)
{
    AddFile(QStringLiteral("a.txt"));
    AddFile(QStringLiteral("b.txt"), false);
    AddFile(QStringLiteral("c.txt"));
    quint32 seen = 0;
    Runner.OnBeginRun = [&] { seen = RunContext().ItemCount; };
    Runner.Run(true);
    EXPECT_EQ(seen, 3u);
    Config().RenameIncNrSkipUnchecked = true;
    Runner.Run(true);
    Config().RenameIncNrSkipUnchecked = false;
    EXPECT_EQ(seen, 2u);
}

// In the first run b is unmarked, so a, c and d are numbered upwards 1, 2, 3 and downwards 3, 2,
// 1. In the second run c is unmarked and a, b and d take the same numbers. The two texts are equal
// although the items differ, and counts kept from the first run would spoil the second. The mask
// has no extension; .txt is added to its result.
TEST_F(BatchRunnerTest, SkipUncheckedNumberingFollowsTheMarksOfEachRun)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        AddFile(QString::fromLatin1(name));
    TBatchMethodNewName pattern;
    pattern.Mask = QStringLiteral("<Inc Nr>_<Dec Nr>");
    Runner.Methods = {&pattern};
    const auto markedNames = [&] {
        QStringList names;
        for (const TRenInfo *item : List.Items())
            if (item->Checked())
                names << item->NewName();
        return names.join(u',');
    };
    Config().RenameIncNrSkipUnchecked = true;
    List.GetItem(1)->SetChecked(false);
    Runner.Run(true);
    const QString first = markedNames();
    // Other marks in the next run: its counts are its own, not the last run's.
    List.GetItem(1)->SetChecked(true);
    List.GetItem(2)->SetChecked(false);
    Runner.Run(true);
    const QString second = markedNames();
    Config().RenameIncNrSkipUnchecked = false;
    EXPECT_EQ(first, QStringLiteral("1_3.txt,2_2.txt,3_1.txt"));
    EXPECT_EQ(second, QStringLiteral("1_3.txt,2_2.txt,3_1.txt"));
}

// same.txt is not in Map and keeps its name. It counts as a success, so SuccessCount is 2, but
// nothing was done to it, so the undo record has the one entry for a.txt.
TEST_F(BatchRunnerTest, RealBatchWritesItsUndoRecordEvenWithNothingRenamed)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    AddFile(QStringLiteral("same.txt"));   // unchanged: passes without a file operation
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("z.txt")}};
    Runner.Run(false);
    EXPECT_EQ(Runner.SuccessCount, 2);
    EXPECT_EQ(Runner.ErrorCount, 0);
    ASSERT_EQ(UndoFiles().size(), 1);
    EXPECT_EQ(Runner.UndoFileName, Runner.UndoFolder + u'/' + UndoFiles().first());

    TUndoList undo;
    undo.LoadFromFile(Runner.UndoFileName);
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.GetItem(0)->OldFilename, Root + QStringLiteral("a.txt"));
    EXPECT_EQ(undo.GetItem(0)->NewFilename, Root + QStringLiteral("z.txt"));
    EXPECT_EQ(a->Filename(), Root + QStringLiteral("a.txt"));   // the item keeps its old path

    // A second batch right after gets a record of its own (N2.json within the same second).
    List.Clear();
    // Without its entries Map changes nothing, so the second batch has no file operation to record
    // and still has to write a record with zero entries.
    Map.NewNames.clear();
    AddFile(QStringLiteral("q.txt"));
    const QString first = Runner.UndoFileName;
    Runner.Run(false);
    ASSERT_EQ(UndoFiles().size(), 2);
    EXPECT_NE(Runner.UndoFileName, first);
    // The two batches usually fall within one second, and then the second record is the first
    // one's base name followed by 2. If the clock moves on between them, the names differ anyway
    // and this check is skipped.
    const QString stem = QFileInfo(first).completeBaseName();
    if (QFileInfo(Runner.UndoFileName).completeBaseName().startsWith(stem))
        EXPECT_EQ(QFileInfo(Runner.UndoFileName).fileName(), stem + QStringLiteral("2.json"));
    TUndoList empty;
    empty.LoadFromFile(Runner.UndoFileName);
    EXPECT_EQ(empty.Count(), 0);
}

// The exception comes out of ItemDone right after a.txt was renamed, so b.txt is not reached. The
// record must still be on disk with the one rename that took place, or that rename could not be
// undone.
TEST_F(BatchRunnerTest, BatchStoppedHalfwayKeepsTheRecordOfWhatWasDone)
{
    AddFile(QStringLiteral("a.txt"));
    AddFile(QStringLiteral("b.txt"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("a2.txt")}, {QStringLiteral("b.txt"), QStringLiteral("b2.txt")}};
    Runner.OnItemDone = [](TRenInfo *) { throw std::runtime_error("window closed"); };
    EXPECT_THROW(Runner.Run(false), std::runtime_error);
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("a2.txt")));
    EXPECT_TRUE(QFile::exists(Root + QStringLiteral("b.txt")));
    ASSERT_EQ(UndoFiles().size(), 1);
    TUndoList undo;
    undo.LoadFromFile(Runner.UndoFolder + u'/' + UndoFiles().first());
    ASSERT_EQ(undo.Count(), 1);
    EXPECT_EQ(undo.GetItem(0)->NewFilename, Root + QStringLiteral("a2.txt"));
}

// y.txt did not exist when b was checked, so b passed. It appears while a is being reported, and
// the operation for b must then refuse to replace it. One success and one error show that the
// failure is counted and that a's result stands.
TEST_F(BatchRunnerTest, FailedFileOperationGives101AndTheBatchGoesOn)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("x.txt")}, {QStringLiteral("b.txt"), QStringLiteral("y.txt")}};
    // The target appears after the checks, as another program might make it.
    Runner.OnItemDone = [&](TRenInfo *Item) {
        if (Item == a) {
            QFile f(Root + QStringLiteral("y.txt"));
            // A fatal assertion in a lambda leaves the lambda alone. The test and the batch go on
            // after it.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("intruder");
        }
    };
    Runner.Run(false);
    EXPECT_EQ(a->ErrorCode(), 100);
    EXPECT_EQ(b->ErrorCode(), 101);
    EXPECT_FALSE(b->ErrorMessage().isEmpty());
    EXPECT_EQ(Content(QStringLiteral("y.txt")), QStringLiteral("intruder"));
    EXPECT_EQ(Content(QStringLiteral("b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(Runner.SuccessCount, 1);
    EXPECT_EQ(Runner.ErrorCount, 1);
}

// Map has no entries here at first, so names stay and the folder is the one thing that changes.
// The real move has to create out/sub itself.
TEST_F(BatchRunnerTest, MoveModeUsesTheOutputFolderAndCopyModeFreesNothing)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TFolderMethod output;
    output.Folder = Root + QStringLiteral("out/sub/");
    Runner.OutputFolderMethod = &output;
    Runner.BatchMode = bmRename;
    Runner.Run(true);
    EXPECT_EQ(a->NewPath(), Root);   // rename mode ignores the output folder

    Runner.BatchMode = bmMove;
    Runner.Run(false);
    EXPECT_EQ(a->ErrorCode(), 100);
    EXPECT_EQ(Content(QStringLiteral("out/sub/a.txt")), QStringLiteral("a.txt"));
    // MethodsApplied counts over both runs: one for Map in the preview under rename mode, where
    // the output folder is left out, and two in the move.
    EXPECT_EQ(Runner.MethodsApplied, 3);   // the method, then the output folder and the method

    // A copy leaves its source, so b.txt is still in a.txt's way.
    List.Clear();
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    TRenInfo *c = AddFile(QStringLiteral("c.txt"));
    output.Folder = Root;
    Map.NewNames = {{QStringLiteral("b.txt"), QStringLiteral("d.txt")}, {QStringLiteral("c.txt"), QStringLiteral("b.txt")}};
    Runner.BatchMode = bmCopy;
    Runner.Run(false);
    EXPECT_EQ(b->ErrorCode(), 100);
    EXPECT_EQ(c->ErrorCode(), 105);
    EXPECT_EQ(Content(QStringLiteral("b.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(Content(QStringLiteral("d.txt")), QStringLiteral("b.txt"));
    EXPECT_EQ(Content(QStringLiteral("c.txt")), QStringLiteral("c.txt"));
}

TEST_F(BatchRunnerTest, TimestampsOfFilesAndFolders)
{
    TRenInfo *file = AddFile(QStringLiteral("a.txt"));
    TRenInfo *folder = AddFolder(QStringLiteral("dir"));
    // Read before the batch, to compare with afterwards.
    const QDateTime folderTime = QFileInfo(folder->Filename()).lastModified();
    // The item's current dates as the analysis would have read them.
    for (TRenInfo *item : {file, folder})
        item->SetModifiedDate(QDateTimeToDateTime(QFileInfo(item->Filename()).lastModified()));

    TDateMethod dates;
    dates.Modified = EncodeDateTime(2021, 3, 4, 5, 6, 8, 0);
    Runner.Methods = {&dates};
    Runner.FileMode = true;
    // Taken out for the run over files and added again below for the run over folders. The pointer
    // stays valid in between.
    List.Remove(folder);
    Runner.Run(false);
    EXPECT_EQ(file->ErrorCode(), 100);
    EXPECT_EQ(QFileInfo(file->Filename()).lastModified(), DateTimeToQDateTime(dates.Modified));

    // A folder whose only change is a creation date keeps its modification time.
    List.Remove(file);
    // Once out of the list the item belongs to the test, which has to delete it.
    delete file;
    List.Add(folder);
    dates.Modified = 0;
    dates.Created = EncodeDateTime(2020, 1, 1, 0, 0, 0, 0);
    Runner.FileMode = false;
    Runner.Run(false);
    EXPECT_EQ(folder->ErrorCode(), 100);
    EXPECT_EQ(QFileInfo(folder->Filename()).lastModified(), folderTime);
}

// Depends on /dev/shm being another file system than the one holding the usual temporary folder.
// Where no folder can be made there, the test is skipped instead of failing. A preview is enough,
// because the code is given before anything moves.
TEST_F(BatchRunnerTest, FolderToAnotherFileSystemGives123)
{
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir other(shm + QStringLiteral("/nimbrel-runner-XXXXXX"));
    if (!other.isValid())
        GTEST_SKIP() << "no writable tmpfs at /dev/shm";
    TRenInfo *folder = AddFolder(QStringLiteral("dir"));
    TRenInfo *file = AddFile(QStringLiteral("f.txt"));
    TFolderMethod output;
    output.Folder = other.path() + u'/';
    Runner.OutputFolderMethod = &output;
    Runner.BatchMode = bmMove;
    Runner.Run(true);
    EXPECT_EQ(folder->ErrorCode(), 123);
    EXPECT_EQ(file->ErrorCode(), 100);   // files may cross file systems
}

// b has no tag text and is left out, so there is one colon between the other two parts and not
// two. DetectNeeds works from this text afresh on each call: NeedsGps goes back to false once the
// GPS tag is gone.
TEST(BatchRunner, GetAllTagTextJoinsNonEmptyParts)
{
    TMapNameMethod a, b, c;
    a.TagText = QStringLiteral("<Name>");
    c.TagText = QStringLiteral("<GPS City>");
    TBatchRunner runner;
    runner.Methods = {&a, &b, &c};
    EXPECT_EQ(runner.GetAllTagText(), QStringLiteral("<Name>:<GPS City>"));
    runner.DetectNeeds();
    EXPECT_TRUE(runner.NeedsGps);
    c.TagText = QStringLiteral("item.Name");
    runner.DetectNeeds();
    EXPECT_FALSE(runner.NeedsGps);
}

} // namespace

TEST_F(BatchRunnerTest, PairMembersTakeTheNameTheirLeadEndsWithAfterTheRule)
{
    // The rule numbers the photo; its side file must get the same number.
    TRenInfo *lead = AddFile(QStringLiteral("IMG_1.jpg"));
    TRenInfo *member = AddFile(QStringLiteral("IMG_1.xmp"));
    // On disk but not listed. The photo cannot have pic.jpg and becomes pic_001.jpg. pic.xmp would
    // be free, but the side file must take its name from the photo's final name and not from the
    // one Map gave.
    WriteFile(QStringLiteral("pic.jpg"));
    Map.NewNames = {{QStringLiteral("IMG_1.jpg"), QStringLiteral("pic.jpg")}};
    TNameCollisionRuleAppendNumber number;
    Runner.CollisionRule = &number;
    Runner.Run(false);
    EXPECT_EQ(lead->ErrorCode(), scOkCollisionRule);
    EXPECT_EQ(member->ErrorCode(), scOkFilePair);
    EXPECT_EQ(Content(QStringLiteral("pic_001.jpg")), QStringLiteral("IMG_1.jpg"));
    EXPECT_EQ(Content(QStringLiteral("pic_001.xmp")), QStringLiteral("IMG_1.xmp"));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("pic.xmp")));

    // A photo the "ignore" rule leaves alone keeps its side file where it is.
    List.Clear();
    // a comes first and gets same.jpg. b is then ignored and keeps its name, and b.xmp takes over
    // both the code and the decision to stay, though same.xmp would be free.
    TRenInfo *a = AddFile(QStringLiteral("a.jpg"));
    TRenInfo *b = AddFile(QStringLiteral("b.jpg"));
    TRenInfo *bx = AddFile(QStringLiteral("b.xmp"));
    Map.NewNames = {{QStringLiteral("a.jpg"), QStringLiteral("same.jpg")}, {QStringLiteral("b.jpg"), QStringLiteral("same.jpg")}};
    TNameCollisionRuleIgnore ignore;
    Runner.CollisionRule = &ignore;
    Runner.Run(false);
    EXPECT_EQ(a->ErrorCode(), scOk);
    EXPECT_EQ(b->ErrorCode(), scIgnoredDuplicate);
    EXPECT_EQ(bx->ErrorCode(), scIgnoredDuplicate);
    EXPECT_EQ(bx->NewName(), QStringLiteral("b.xmp"));
    EXPECT_EQ(Content(QStringLiteral("same.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(Content(QStringLiteral("b.xmp")), QStringLiteral("b.xmp"));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("same.xmp")));

    // The same under "append number" numbers the side file with its photo; under "fail" both fail.
    List.Clear();
    // c and d share same2.jpg and become _001 and _002. The side file of d takes _002 with it,
    // although no other .xmp wants that name.
    AddFile(QStringLiteral("c.jpg"));
    TRenInfo *d = AddFile(QStringLiteral("d.jpg"));
    TRenInfo *dx = AddFile(QStringLiteral("d.xmp"));
    Map.NewNames = {{QStringLiteral("c.jpg"), QStringLiteral("same2.jpg")}, {QStringLiteral("d.jpg"), QStringLiteral("same2.jpg")}};
    Runner.CollisionRule = &number;
    Runner.Run(true);
    EXPECT_EQ(d->NewName(), QStringLiteral("same2_002.jpg"));
    EXPECT_EQ(dx->NewName(), QStringLiteral("same2_002.xmp"));
    EXPECT_EQ(dx->ErrorCode(), scOkFilePair);
    TNameCollisionRuleFail fail;
    Runner.CollisionRule = &fail;
    Runner.Run(true);
    EXPECT_EQ(d->ErrorCode(), scPossibleDuplicate);
    EXPECT_EQ(dx->ErrorCode(), scPossibleDuplicate);
}

// pic.jpg is free, so the rule has no reason to number the photo. Just the side file's target is
// taken, and numbering it alone would part the two, so it keeps the name and fails.
TEST_F(BatchRunnerTest, ASideFileWhoseTargetIsTakenFailsInsteadOfLeavingItsLead)
{
    TRenInfo *lead = AddFile(QStringLiteral("IMG_2.jpg"));
    TRenInfo *member = AddFile(QStringLiteral("IMG_2.xmp"));
    WriteFile(QStringLiteral("pic.xmp"));
    Map.NewNames = {{QStringLiteral("IMG_2.jpg"), QStringLiteral("pic.jpg")}};
    TNameCollisionRuleAppendNumber number;
    Runner.CollisionRule = &number;
    Runner.Run(true);
    EXPECT_EQ(lead->NewName(), QStringLiteral("pic.jpg"));
    EXPECT_EQ(member->NewName(), QStringLiteral("pic.xmp"));   // never pic_001.xmp beside pic.jpg
    EXPECT_EQ(member->ErrorCode(), scFileExists);
}

TEST_F(BatchRunnerTest, NamesNoMethodChangedAreLeftAsTheyAre)
{
    TRenInfo *dot = AddFile(QStringLiteral("keep."));
    // A hex escape takes in every hex digit that follows it. It ends here because n is not one, so
    // a name put in its place must not go on with 0 to 9 or a to f.
    TRenInfo *control = AddFile(QStringLiteral("ctl\x01name.txt"));
    TRenInfo *changed = AddFile(QStringLiteral("c.txt"));
    Map.NewNames = {{QStringLiteral("c.txt"), QStringLiteral("d\x02.txt.")}};
    Runner.Run(false);
    EXPECT_EQ(dot->NewName(), QStringLiteral("keep."));
    EXPECT_EQ(dot->ErrorCode(), scOk);
    EXPECT_EQ(control->NewName(), QStringLiteral("ctl\x01name.txt"));
    EXPECT_EQ(changed->NewName(), QStringLiteral("d.txt"));   // a name the methods made is still cleaned
    EXPECT_EQ(Content(QStringLiteral("keep.")), QStringLiteral("keep."));
    EXPECT_EQ(Content(QStringLiteral("ctl\x01name.txt")), QStringLiteral("ctl\x01name.txt"));
    EXPECT_FALSE(QFile::exists(Root + QStringLiteral("keep")));
    EXPECT_EQ(Content(QStringLiteral("d.txt")), QStringLiteral("c.txt"));
}

TEST_F(BatchRunnerTest, FailedFileOperationsCarryTheSystemsReason)
{
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    TRenInfo *c = AddFile(QStringLiteral("c.txt"));
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("x.txt")},
                    {QStringLiteral("b.txt"), QStringLiteral("y.txt")},
                    {QStringLiteral("c.txt"), QStringLiteral("z.txt")}};
    // After the checks another program takes b's target and deletes c.
    Runner.OnItemDone = [&](TRenInfo *Item) {
        if (Item != a)
            return;
        QFile f(Root + QStringLiteral("y.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(QFile::remove(Root + QStringLiteral("c.txt")));
    };
    // The two failures are told apart. A target that exists by then gives the general code with
    // the text for EEXIST, and a source that is gone gives scSourceNotFound with the text for
    // ENOENT.
    Runner.Run(false);
    EXPECT_EQ(b->ErrorCode(), scUnknownError);
    EXPECT_EQ(b->ErrorMessage(), QString::fromLocal8Bit(std::strerror(EEXIST)));
    EXPECT_EQ(c->ErrorCode(), scSourceNotFound);
    EXPECT_EQ(c->ErrorMessage(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(Runner.ErrorCount, 2);

    // A folder that cannot be made says why.
    List.Clear();
    TRenInfo *d = AddFile(QStringLiteral("d.txt"));
    // A plain file stands where the output path needs a folder, so plain/sub cannot be created.
    // The item has to carry the system's reason and not just the word "Error".
    WriteFile(QStringLiteral("plain"));
    TFolderMethod output;
    output.Folder = Root + QStringLiteral("plain/sub/");
    Runner.OutputFolderMethod = &output;
    Runner.BatchMode = bmMove;
    // The callback above belongs to the first three files and would otherwise still be called in
    // this run.
    Runner.OnItemDone = nullptr;
    Runner.Run(false);
    EXPECT_EQ(d->ErrorCode(), scUnknownError);
    EXPECT_NE(d->ErrorMessage(), QStringLiteral("Error"));
    EXPECT_FALSE(d->ErrorMessage().isEmpty());
    EXPECT_EQ(Content(QStringLiteral("d.txt")), QStringLiteral("d.txt"));
}

namespace {

// Adds nothing to the fixture. It gives the tests below a suite name of their own.
class BatchRunnerSafetyTest : public BatchRunnerTest
{
};

// A folder and its listed child, parent first in the list: the child goes
// first, nothing is left behind, and undo brings both back.
TEST_F(BatchRunnerSafetyTest, ChildFoldersAreRenamedBeforeTheirParents)
{
    Runner.FileMode = false;
    TRenInfo *d = AddFolder(QStringLiteral("d"));
    TRenInfo *sub = AddFolder(QStringLiteral("d/sub"));
    WriteFile(QStringLiteral("d/sub/x.txt"));
    // Map works with bare names, so "sub" is enough for d/sub. If d went first, the path d/sub
    // would no longer exist when the turn of sub came.
    Map.NewNames = {{QStringLiteral("d"), QStringLiteral("d_r")}, {QStringLiteral("sub"), QStringLiteral("sub_r")}};
    Runner.Run(false);
    EXPECT_EQ(d->ErrorCode(), scOk);
    EXPECT_EQ(sub->ErrorCode(), scOk);
    EXPECT_EQ(Content(QStringLiteral("d_r/sub_r/x.txt")), QStringLiteral("d/sub/x.txt"));
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("d")));

    TUndoList undo;
    undo.LoadFromFile(Runner.UndoFileName);
    ASSERT_EQ(undo.Count(), 2);
    // Entries are in the order the renames were done, child first, and not in list order. The
    // rename of d has to be taken back before that of sub, because d/sub_r exists only while the
    // parent is called d again.
    EXPECT_EQ(undo.GetItem(0)->OldFilename, Root + QStringLiteral("d/sub"));
    EXPECT_EQ(undo.Revert(), 0);
    EXPECT_EQ(Content(QStringLiteral("d/sub/x.txt")), QStringLiteral("d/sub/x.txt"));
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("d_r")));
}

// Renames in one folder go through it held open: a folder renamed by an
// earlier item (children first) still leaves every later item at its path.
TEST_F(BatchRunnerSafetyTest, FoldersRenamedInTheBatchLeaveLaterItemsRight)
{
    AddFile(QStringLiteral("D/a"));
    AddFile(QStringLiteral("D/b"));
    TRenInfo *d = AddFolder(QStringLiteral("D"));
    AddFile(QStringLiteral("G/c"));
    TRenInfo *g = AddFolder(QStringLiteral("G"));
    // D becomes E first, and only then does G take the free name D. After the batch D is therefore
    // the former G, and the contents below show this: D/c2 holds "G/c", while the files of the old
    // D are in E.
    Map.NewNames = {{QStringLiteral("a"), QStringLiteral("a2")}, {QStringLiteral("b"), QStringLiteral("b2")},
                    {QStringLiteral("c"), QStringLiteral("c2")}, {QStringLiteral("D"), QStringLiteral("E")},
                    {QStringLiteral("G"), QStringLiteral("D")}};
    Runner.Run(false);
    EXPECT_EQ(Runner.ErrorCount, 0);
    EXPECT_EQ(d->ErrorCode(), scOk);
    EXPECT_EQ(g->ErrorCode(), scOk);
    EXPECT_EQ(Content(QStringLiteral("E/a2")), QStringLiteral("D/a"));
    EXPECT_EQ(Content(QStringLiteral("E/b2")), QStringLiteral("D/b"));
    EXPECT_EQ(Content(QStringLiteral("D/c2")), QStringLiteral("G/c"));
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("G")));
}

// Moves the one item of a name to another folder.
class TMoveOneMethod : public TStubMethod
{
public:
    QString Name, Folder;

    QString GetDisplayName() const override { return QStringLiteral("Move one"); }
    QString GetMethodId() const override { return QStringLiteral("testmoveone"); }
    void Apply(const TRenInfoList &Items, bool) override
    {
        // The slash in front makes the comparison cover the whole last part of the path, so "L"
        // does not match a longer name that ends in L.
        for (TRenInfo *item : Items)
            if (item->Filename().endsWith(u'/' + Name))
                item->SetNewPath(Folder);
    }
};

// An item listed through a link stays what its path names: once the link,
// or the folder it points to, has moved in the batch, a later item under
// the link's path is not found (and its file is left alone), as with paths.
TEST_F(BatchRunnerSafetyTest, ItemsUnderAMovedLinkAreNotFound)
{
    TMoveOneMethod moveOne;
    moveOne.Folder = Root + QStringLiteral("away/");
    Runner.Methods = {&Map, &moveOne};
    Runner.BatchMode = bmMove;
    Map.NewNames = {{QStringLiteral("e"), QStringLiteral("e2")}, {QStringLiteral("f"), QStringLiteral("f2")}};
    for (const bool MoveLink : {true, false}) {
        SCOPED_TRACE(MoveLink ? "the link moves" : "the folder it points to moves");
        // Both passes use the same names, so all that the first one left has to go. L may be a
        // link or a real folder by now: remove() deletes the link itself and fails on a folder,
        // and the next call then clears the folder.
        List.Clear();
        QDir(Root + QStringLiteral("T")).removeRecursively();
        QDir(Root + QStringLiteral("away")).removeRecursively();
        QFile::remove(Root + QStringLiteral("L"));
        QDir(Root + QStringLiteral("L")).removeRecursively();   // the folder a failed move made
        WriteFile(QStringLiteral("T/e"));
        WriteFile(QStringLiteral("T/f"));
        ASSERT_TRUE(QFile::link(Root + QStringLiteral("T"), Root + QStringLiteral("L")));
        moveOne.Name = MoveLink ? QStringLiteral("L") : QStringLiteral("T");
        TRenInfo *e = AddItem(Root + QStringLiteral("L/e"), true, true);
        // The link is listed as a file, so the link itself is moved and not what it points to. In
        // the other pass T is moved and L stays behind pointing at nothing. Either way L/f leads
        // nowhere once this item is done, while L/e was renamed before it.
        TRenInfo *moved = MoveLink ? AddItem(Root + QStringLiteral("L"), true, true) : AddFolder(QStringLiteral("T"));
        TRenInfo *f = AddItem(Root + QStringLiteral("L/f"), true, true);
        Runner.Run(false);
        EXPECT_EQ(e->ErrorCode(), scOk);
        EXPECT_EQ(moved->ErrorCode(), scOk);
        EXPECT_EQ(f->ErrorCode(), scSourceNotFound);
        // If the link moved, the files are still in T; if the folder moved, they are in away/T. In
        // both cases e has become e2 and f has kept its name.
        const QString folder = MoveLink ? QStringLiteral("T/") : QStringLiteral("away/T/");
        EXPECT_EQ(Content(folder + QStringLiteral("e2")), QStringLiteral("T/e"));
        EXPECT_EQ(Content(folder + QStringLiteral("f")), QStringLiteral("T/f"));
        EXPECT_FALSE(QFileInfo::exists(Root + folder + QStringLiteral("f2")));
    }
}

// The preview shows what the batch would meet: a copy onto its own source
// exists already, and a name read back as U+FFFD is never acted on.
TEST_F(BatchRunnerSafetyTest, PreviewRefusesCopiesOntoThemselvesAndLossyNames)
{
    // Map has no entries and the output folder is the file's own, so source and target are the
    // same path. For a copy that target exists already.
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TFolderMethod output;
    output.Folder = Root;
    Runner.OutputFolderMethod = &output;
    Runner.BatchMode = bmCopy;
    Runner.Run(true);
    EXPECT_EQ(a->ErrorCode(), scFileExists);

    List.Clear();
    Runner.BatchMode = bmRename;
    Runner.OutputFolderMethod = nullptr;
    // The three bytes are U+FFFD, which decoding puts in place of bytes it cannot read. A name
    // holding it may not be the name on disk, so the item is refused even in a case like this one,
    // where the file really has that name.
    const QString lossy = QString::fromUtf8("b\xEF\xBF\xBD.txt");
    TRenInfo *b = AddFile(lossy);
    Map.NewNames = {{lossy, QStringLiteral("c.txt")}};
    Runner.Run(true);
    EXPECT_EQ(b->ErrorCode(), scUnknownError);
    Runner.AnswerErrors = true;
    Runner.Run(false);
    EXPECT_EQ(Content(lossy), lossy);
    EXPECT_FALSE(QFileInfo::exists(Root + QStringLiteral("c.txt")));
}

} // namespace

namespace {

// Many items in one folder sharing a few targets in every way the runner
// meets them: letter case, targets taken on disk, names a rule hands out,
// unmarked items, side files. Under each rule the names and codes must stay
// those in fixtures/runner_collisions.txt (NIMBREL_WRITE_GOLDEN=1 rewrites it).
TEST_F(BatchRunnerTest, ManyDuplicatesGiveTheNamesOfTheFixtureUnderEveryRule)
{
    // These names are taken on disk without being listed: a target itself, a name that numbering
    // could hand out, and one that could come from the pattern "d".
    WriteFile(QStringLiteral("g1.txt"));
    WriteFile(QStringLiteral("g4_001.txt"));
    WriteFile(QStringLiteral("g2_d.txt"));
    QList<TRenInfo *> items;
    for (int i = 0; i < 240; ++i) {
        const QString name = QStringLiteral("s%1.txt").arg(i, 3, 10, QChar(u'0'));
        QString target;
        // The cases share the targets g0 to g2 in two spellings, since i % 3 runs through all
        // values for each i % 5. Every item of case 2 wants g4.txt, and those of the default case
        // want g1.txt. When i % 15 is 3 the item asks outright for g0_002.txt, which a numbering
        // rule may want to give to another item, and the rest of that case get a target of their
        // own.
        switch (i % 5) {
        case 0: target = QStringLiteral("g%1.txt").arg(i % 3); break;
        case 1: target = QStringLiteral("G%1.TXT").arg(i % 3); break;
        case 2: target = QStringLiteral("g4.txt"); break;
        case 3: target = i % 15 == 3 ? QStringLiteral("g0_002.txt") : QStringLiteral("u%1.txt").arg(i); break;
        default: target = QStringLiteral("g1.txt"); break;
        }
        // Every 37th item keeps its name, and every 11th, starting with the first, is unmarked.
        if (i % 37 == 0)
            target = name;
        TRenInfo *item = AddFile(name, i % 11 != 0);
        // Values from 0 to 3, so items that share a target differ in this in some cases and are
        // equal in others.
        item->SetSubsecond(i % 4);
        Map.NewNames.insert(name, target);
        items << item;
        if (i % 40 == 7) {
            // A photo and its side file.
            const QString photo = QStringLiteral("p%1.jpg").arg(i);
            // This happens for i = 7, 47 and so on up to 207, six pairs in all. These numbers are
            // odd, so the six photos all want g1.jpg. The side files get no entry in Map because
            // they follow their photo.
            items << AddFile(photo) << AddFile(QStringLiteral("p%1.xmp").arg(i));
            Map.NewNames.insert(photo, QStringLiteral("g%1.jpg").arg(i % 2));
        }
    }
    TNameCollisionRuleManager manager;
    manager.Separator = QStringLiteral("_");
    manager.Pattern = QStringLiteral("d");
    QString result;
    for (int r = 0; r < manager.Count(); ++r) {
        // The rule lives for one round of the loop and Runner holds just a plain pointer to it,
        // which is why CollisionRule is set to null after the loop.
        const std::unique_ptr<TNameCollisionRule> rule = manager.CreateRule(manager.GetEntry(r));
        if (r == 5)
            rule->Pattern = QStringLiteral("n");
        Runner.CollisionRule = rule.get();
        Runner.Run(true);
        result += QStringLiteral("# ") + manager.GetEntry(r).Key + u'\n';
        // One line for each item with old name, new name and code. The root is cut off because the
        // temporary folder has another name in each run.
        for (const TRenInfo *item : items)
            result += item->Filename().mid(Root.size()) + u' ' + item->NewName() + u' '
                + QString::number(item->ErrorCode()) + u'\n';
    }
    Runner.CollisionRule = nullptr;
    QFile golden(QStringLiteral(NIMBREL_TEST_DIR "/engine/fixtures/runner_collisions.txt"));
    // With the variable set, the file is rewritten and the test ends without comparing. The new
    // content has to be read through by hand before it is kept.
    if (qEnvironmentVariableIsSet("NIMBREL_WRITE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(result.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(u'\n');
    const QStringList got = result.split(u'\n');
    // Equal sizes are required first, so that the index in the loop is valid for both lists. The
    // loop then stops at the first line that differs.
    ASSERT_EQ(got.size(), expected.size());
    for (int i = 0; i < got.size(); ++i)
        ASSERT_EQ(got.at(i), expected.at(i)) << "line " << i + 1;
}

// Targets that are one text are one target however it is split into folder and
// name: a new name holding '/', a folder with or without its closing '/', letter case.
TEST_F(BatchRunnerTest, SharedTargetsAreFoundWhereverTheFolderEndsInTheText)
{
    // The folder of the items named in Names becomes Folder.
    struct TSomeToFolderMethod : TStubMethod
    {
        QString Folder;
        QStringList Names;
        QString GetDisplayName() const override { return QString(); }
        QString GetMethodId() const override { return QStringLiteral("testsomefolder"); }
        void Apply(const TRenInfoList &Items, bool) override
        {
            // The comparison uses Name(), which goes without the extension: "d" matches d.txt.
            for (TRenInfo *item : Items)
                if (Names.contains(item->Name()))
                    item->SetNewPath(Folder);
        }
    };
    TRenInfo *x = AddFile(QStringLiteral("sub/x.txt"));
    TRenInfo *y = AddFile(QStringLiteral("sub/y.txt"));
    TRenInfo *a = AddFile(QStringLiteral("a.txt"));
    TRenInfo *b = AddFile(QStringLiteral("b.txt"));
    TRenInfo *c = AddFile(QStringLiteral("c.txt"));
    TRenInfo *d = AddFile(QStringLiteral("d.txt"));
    TRenInfo *e = AddFile(QStringLiteral("e.txt"));
    TSomeToFolderMethod toSub;
    toSub.Folder = Root + QStringLiteral("Sub");  // no closing '/'
    toSub.Names = {QStringLiteral("d"), QStringLiteral("e")};
    Runner.Methods = {&Map, &toSub};
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("SUB/X.TXT")},  // x's target, the folder in the name
        {QStringLiteral("b.txt"), QStringLiteral("sub/z.txt")},  // shares nothing
        {QStringLiteral("c.txt"), QStringLiteral("y.txt")},  // y's name, another folder
        {QStringLiteral("d.txt"), QStringLiteral("Y.txt")},  // Sub + '/' + "Y.txt": y's target
        {QStringLiteral("e.txt"), QStringLiteral("/X.txt")}};  // Sub + "//X.txt": not x's
    Runner.Run(true);
    // Reads the flags and not the codes, because a new name with a slash in it fails the name
    // check with a code of its own. The digits stand for x, y, a, b, c, d and e in this order.
    const auto flags = [&] {
        QString text;
        for (const TRenInfo *item : {x, y, a, b, c, d, e})
            text += item->FCollision ? u'1' : u'0';
        return text;
    };
    // x and a share one target, and y and d share another. b has sub/z.txt to itself, c keeps to
    // the root folder, and e ends up with two slashes, which makes it a different text.
    EXPECT_EQ(flags(), QStringLiteral("1110010"));

    // The same folder given once with its '/' and once without.
    toSub.Folder = Root + QStringLiteral("sub");
    toSub.Names = {QStringLiteral("a")};
    // a now goes to sub/Y.txt, which is y's target in another spelling, so just the second and
    // third digits are set. The flags of the first run must be gone.
    Map.NewNames = {{QStringLiteral("a.txt"), QStringLiteral("Y.txt")}};
    Runner.Run(true);
    EXPECT_EQ(flags(), QStringLiteral("0110000"));
}

} // namespace

namespace {

// Existence of targets is answered from the folder's listing once many
// targets lie in it: the codes must be those of a lookup per target.
TEST_F(BatchRunnerTest, TargetsTakenOnDiskGiveTheSameCodesBelowAndAboveTheListingThreshold)
{
    // A new name "folder/name" puts the name into that folder under the root.
    struct TToFolderMethod : TStubMethod
    {
        QString Root;
        QString GetDisplayName() const override { return QStringLiteral("To folder"); }
        QString GetMethodId() const override { return QStringLiteral("testtofolder"); }
        void Apply(const TRenInfoList &Items, bool) override
        {
            for (TRenInfo *item : Items) {
                // Splits at the last slash: "sub/taken.txt" becomes the folder Root + "sub/" and
                // the name "taken.txt". Map must run before this method, since the slash comes
                // from the name it gives.
                const qsizetype slash = item->NewName().lastIndexOf(u'/');
                if (slash < 0)
                    continue;
                item->SetNewPath(Root + item->NewName().left(slash + 1));
                item->SetNewName(item->NewName().mid(slash + 1));
            }
        }
    } toFolder;
    // A name counts as taken when anything has it: a file, a folder, a link, and even a link whose
    // target does not exist. In a folder that is missing, or below taken.txt, which is a file,
    // nothing can exist, so those targets are free. Letter case counts here, unlike when targets
    // in the list are compared.
    const struct
    {
        const char *Target;
        int Code;
    } cases[] = {
        {"absent.txt", scOk},
        {"taken.txt", scFileExists},
        {"Upper.TXT", scOk},  // upper.txt is another file here
        {"link.txt", scFileExists},
        {"dangling.txt", scFileExists},
        {"folder.txt", scFileExists},
        {"caf\u00e9.txt", scFileExists},
        {"caf\u00e9-absent.txt", scOk},
        // Several in a row in one folder, so that the later ones are looked up inside it.
        {"sub/absent.txt", scOk},
        {"sub/absent2.txt", scOk},
        {"sub/taken.txt", scFileExists},
        {"sub/caf\u00e9.txt", scFileExists},
        {"sub/dangling.txt", scFileExists},
        {"sub/caf\u00e9-absent.txt", scOk},
        {"missing/a.txt", scOk},
        {"missing/b.txt", scOk},
        {"missing/c.txt", scOk},
        {"missing/d.txt", scOk},
        {"via-link/absent.txt", scOk},
        {"via-link/absent2.txt", scOk},
        {"via-link/taken.txt", scFileExists},
        {"taken.txt/x.txt", scOk},
    };
    // The same table runs behind 0, 3 and 100 other targets in the root folder. The codes must not
    // depend on that number.
    for (const int fillers : {0, 3, 100}) {
        QTemporaryDir dir;
        Root = dir.path() + u'/';
        toFolder.Root = Root;
        List.Clear();
        Map.NewNames.clear();
        WriteFile(QStringLiteral("taken.txt"));
        WriteFile(QStringLiteral("upper.txt"));
        WriteFile(QString::fromUtf8("caf\u00e9.txt"));
        QDir().mkdir(Root + QStringLiteral("folder.txt"));
        // The link texts are relative, so they are resolved from the folder that holds the link:
        // "taken.txt" leads to the file next to it and "nowhere" to nothing.
        ASSERT_EQ(::symlink("taken.txt", QFile::encodeName(Root + QStringLiteral("link.txt")).constData()), 0);
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Root + QStringLiteral("dangling.txt")).constData()), 0);
        WriteFile(QStringLiteral("sub/taken.txt"));
        WriteFile(QString::fromUtf8("sub/caf\u00e9.txt"));
        ASSERT_EQ(::symlink("nowhere", QFile::encodeName(Root + QStringLiteral("sub/dangling.txt")).constData()), 0);
        ASSERT_EQ(::symlink("sub", QFile::encodeName(Root + QStringLiteral("via-link")).constData()), 0);
        // The fillers come first, so the cases are checked past the threshold.
        for (int i = 0; i < fillers; ++i) {
            const QString name = QStringLiteral("fill%1.txt").arg(i);
            AddFile(name);
            Map.NewNames.insert(name, QStringLiteral("filled%1.txt").arg(i));
        }
        QList<TRenInfo *> items;
        for (const auto &c : cases) {
            // The size of the list before the item is added is the index of the case, so items and
            // cases stay in step for the check below.
            const QString name = QStringLiteral("src%1.txt").arg(items.size());
            items << AddFile(name);
            Map.NewNames.insert(name, QString::fromUtf8(c.Target));
        }
        Runner.Methods = {&Map, &toFolder};
        Runner.Run(true);
        Runner.Methods = {&Map};
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ(items.at(i)->ErrorCode(), cases[i].Code) << cases[i].Target << " with " << fillers << " fillers";
    }
}

// A target that appears after the check (here: after the first file
// operation) is never replaced: the file operation refuses it.
TEST_F(BatchRunnerTest, ATargetCreatedAfterTheListingIsRefusedByTheBatch)
{
    QList<TRenInfo *> items;
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i);
        items << AddFile(name);
        Map.NewNames.insert(name, QStringLiteral("g%1.txt").arg(i));
    }
    // In the preview g98.txt and g99.txt are both free. The files created later show that the real
    // run does not rely on what the preview found.
    Runner.Run(true);
    EXPECT_EQ(items.last()->ErrorCode(), scOk);
    // Created between the preview and the batch: the batch's own check sees it.
    WriteFile(QStringLiteral("g98.txt"));
    Runner.OnItemDone = [&](TRenInfo *Item) {
        if (Item == items.first())
            WriteFile(QStringLiteral("g99.txt"));
    };
    Runner.Run(false);
    // g98.txt was there before the batch checked, so item 98 has the code for an existing file.
    // g99.txt came after the check, so item 99 fails in the file operation itself, and the test
    // asks just for a code that is not a success.
    EXPECT_EQ(items.at(98)->ErrorCode(), scFileExists);
    EXPECT_FALSE(IsSuccessCode(items.at(99)->ErrorCode()));
    EXPECT_EQ(items.at(0)->ErrorCode(), scOk);
    // The files put in the way keep their own content, f99.txt is still at its old name, and item
    // 97 next to them was renamed as usual.
    EXPECT_EQ(Content(QStringLiteral("g99.txt")), QStringLiteral("g99.txt"));
    EXPECT_EQ(Content(QStringLiteral("f99.txt")), QStringLiteral("f99.txt"));
    EXPECT_EQ(Content(QStringLiteral("g98.txt")), QStringLiteral("g98.txt"));
    EXPECT_EQ(Content(QStringLiteral("g97.txt")), QStringLiteral("f97.txt"));
}

}  // namespace
