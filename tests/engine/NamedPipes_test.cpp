// Covers platform/SafeRead with every reader that opens a file a user can name: settings (config.json),
// INI files (globalsettings), language catalogues (.mo), method sets (.qorv), undo records, item analysis.
// A named pipe under any of those names must be refused at once, never waited on.

#include "core/ItemAnalysis.h"
#include "core/MoFile.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/NameCollisionRule.h"
#include "engine/Undo.h"
#include "platform/IniFile.h"
#include "platform/SafeRead.h"

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(NamedPipes, EveryReaderRefusesAPipeWithoutWaiting)
{
    QTemporaryDir Dir;
    const auto Pipe = [&](const QString &Name) {
        const QString Path = Dir.filePath(Name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(Path).constData(), 0600), 0);
        return Path;
    };
    // A reader that waits would hang the test: the alarm ends it instead.
    ::alarm(60);

    QFile F;
    QString Error;
    EXPECT_FALSE(OpenRegularFile(F, Pipe("plain"), &Error));
    EXPECT_TRUE(Error.contains("not a regular file")) << Error.toStdString();
    EXPECT_FALSE(IsRegularFile(Dir.filePath("plain")));

    TConfig Config;
    EXPECT_FALSE(Config.LoadFromFile(Pipe("config.json"), &Error));

    TIniFile Ini;
    EXPECT_FALSE(Ini.LoadFromFile(Pipe("globalsettings"), &Error));

    TMoFile Mo;
    EXPECT_FALSE(Mo.LoadFromFile(Pipe("de.mo"), &Error));

    TBatchMethodOwnerList Methods;
    std::unique_ptr<TNameCollisionRule> Rule;
    TBatchMode Mode = bmRename;
    QString Output;
    bool Pairs = false;
    EXPECT_THROW(
        TBatchMethodPersist::LoadFromFile(Pipe("set.qorv"), Methods, Rule, Mode, Output, Pairs), ENimbrelException);

    EXPECT_THROW(TUndoList::ParseFile(Pipe("1.json")), EUndoError);

    for (const char *Name : {"song.mp3", "photo.jpg", "doc.docx", "movie.mkv"}) {
        TRenInfo Item(Pipe(QString::fromLatin1(Name)), true);
        Analyze(Item);  // returns: nothing to read
        // The same when the add has looked at the pipe and the analysis takes what it found.
        TRenInfo Added(Item.Filename(), true);
        EXPECT_TRUE(ReadAddedFileFacts(Added));
        Analyze(Added);
    }
    ::alarm(0);
}

}  // namespace
