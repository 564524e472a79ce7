// Covers engine/BatchMethodFilePersist (method-set files, the method factory) and engine/MethodIndex.

#include "engine/BatchMethodFilePersist.h"

#include "core/lang.h"
#include "engine/BatchMethod_NewName.h"
#include "engine/MethodIndex.h"
#include "engine/MethodRegistry.h"
#include "engine/NameCollisionRule.h"
#include "support/EngineFixtures.h"
#include "tests/support/TestMethods.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

// What a load hands back, with the caller's values before it.
struct TLoaded
{
    TBatchMethodOwnerList Methods;
    std::unique_ptr<TNameCollisionRule> Rule;
    // The values from here on differ from an empty folder and from false, so a load that overwrote
    // them with blanks would be noticed.
    TBatchMode BatchMode = bmCopy;
    QString OutputFolder = QStringLiteral("keep");
    bool PairRename = true;
};

// Gives each test a temporary folder of its own, which is deleted with the fixture. Load goes
// through a real file, so the choice of reader, the decoding and the parsing are tested together,
// and LoadError turns a raised exception into its message.
class MethodSetFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    // The file is closed when f goes out of scope, so the data is written out before the caller
    // uses the path. A second write under the same name replaces the first.
    QString Write(const QByteArray &Data, const QString &Name = QStringLiteral("set.qorv"))
    {
        const QString path = Dir.filePath(Name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Data);
        return path;
    }

    // ASSERT_TRUE would not compile here or in Write, since it returns without a value.
    QByteArray Read(const QString &Path)
    {
        QFile f(Path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    void Load(const QByteArray &Data, TLoaded &Out)
    {
        TBatchMethodPersist::LoadFromFile(Write(Data), Out.Methods, Out.Rule, Out.BatchMode, Out.OutputFolder,
                                          Out.PairRename);
    }

    // The message of what a load of Data raises; empty when it loads.
    QString LoadError(const QByteArray &Data)
    {
        // What was loaded is thrown away; only the message counts. An exception outside the
        // ENimbrelException family escapes and fails the test.
        TLoaded out;
        try {
            Load(Data, out);
        } catch (const ENimbrelException &e) {
            return e.Message();
        }
        return QString();
    }

    QTemporaryDir Dir;
};

TEST_F(MethodSetFileTest, FirstBytesChooseTheReader)
{
    // A bracket followed directly by a letter or an underscore means INI; a bracket before a
    // brace, a digit, a space or the end means JSON, as do the empty file and the object.
    // Byte-order marks are skipped first, and UTF-16 is recognized in both byte orders.
    struct TCase
    {
        // Two cases hold zero bytes, so their length 6 is given; from a plain literal the array
        // would end at the first zero.
        QByteArray Data;
        bool Ini;
    } cases[] = {
        {"[methods]\n", true},
        {"[Header]\r\n", true},
        {"[_x]", true},
        {"\xEF\xBB\xBF[methods]\n", true},
        {QByteArray("\xFF\xFE[\0m\0", 6), true},
        {QByteArray("\xFE\xFF\0[\0m", 6), true},
        {"[{", false},
        {"[1]", false},
        {"[ methods]", false},
        {"[", false},
        {"", false},
        {"{\"type\":\"preset\"}", false},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TBatchMethodPersist::IsIniData(c.Data), c.Ini) << c.Data.toStdString();
}

TEST_F(MethodSetFileTest, MalformedFilesGiveClearErrors)
{
    // read as JSON, and not an object there
    EXPECT_TRUE(LoadError("[{}]").contains(QStringLiteral("the top level is not an object")));
    EXPECT_TRUE(LoadError("[1]").contains(QStringLiteral("the top level is not an object")));
    EXPECT_TRUE(LoadError("\"text\"").contains(QStringLiteral("the top level is not an object")));
    EXPECT_TRUE(LoadError("{\"methods\": [").startsWith(QStringLiteral("Invalid method-set file")));
    EXPECT_TRUE(LoadError("[").startsWith(QStringLiteral("Invalid method-set file")));
    EXPECT_EQ(LoadError("{\"methods\": {}}"), QStringLiteral("Invalid method set: \"methods\" is not a list"));
    // An entry that is no object has no method name, so the brackets in the message are empty.
    EXPECT_EQ(LoadError("{\"methods\": [5]}"), QStringLiteral("Unknown method ()"));
    EXPECT_EQ(LoadError("{\"methods\": [{\"methodname\": \"newname\", \"applyto\": \"all\"}]}"),
              QStringLiteral("ApplyTo not recognized (all)"));
    // 600 lists inside one another, none of them closed, must end in an ordinary error message.
    EXPECT_TRUE(LoadError(QByteArray(600, '[').prepend("{\"a\":")).startsWith(QStringLiteral("Invalid")));

    TLoaded out;
    EXPECT_THROW(TBatchMethodPersist::LoadFromFile(Dir.filePath(QStringLiteral("missing.qorv")), out.Methods,
                                                   out.Rule, out.BatchMode, out.OutputFolder, out.PairRename),
                 EMethodSetError);
}

TEST_F(MethodSetFileTest, AbsentValuesKeepTheCallersAndTheRuleDefaultsToFail)
{
    // An empty file, blanks, an empty object and an empty object after a byte-order mark all load
    // as an empty set.
    for (const QByteArray &data : {QByteArray(), QByteArray("  \n"), QByteArray("{}"), QByteArray("\xEF\xBB\xBF{}")}) {
        TLoaded out;
        Load(data, out);
        EXPECT_TRUE(out.Methods.empty());
        EXPECT_EQ(out.BatchMode, bmCopy);
        EXPECT_EQ(out.OutputFolder, QStringLiteral("keep"));
        EXPECT_TRUE(out.PairRename);
        // The rule does not follow the caller's values: a load without a rule key still supplies
        // one, so the pointer is set afterwards.
        ASSERT_NE(out.Rule, nullptr);
        EXPECT_NE(dynamic_cast<TNameCollisionRuleFail *>(out.Rule.get()), nullptr);
        EXPECT_EQ(out.Rule->Separator, QStringLiteral("_"));
        EXPECT_EQ(out.Rule->Pattern, QString());
    }

    // Values of another JSON type count as absent; an unknown rule key is "fail".
    TLoaded out;
    Load(R"({"batchmode": 1, "outputfolder": null, "pairrename": "no", "namecollision.rule": "bogus"})", out);
    EXPECT_EQ(out.BatchMode, bmCopy);
    EXPECT_EQ(out.OutputFolder, QStringLiteral("keep"));
    EXPECT_TRUE(out.PairRename);
    EXPECT_NE(dynamic_cast<TNameCollisionRuleFail *>(out.Rule.get()), nullptr);
}

TEST_F(MethodSetFileTest, BatchModeTexts)
{
    // Only the first pair names its type; the other two take theirs from it, and the loop would
    // not compile without it.
    for (const auto &[text, mode] : {std::pair{"rename", bmRename}, {"MOVE", bmMove}, {"Copy", bmCopy}}) {
        TLoaded out;
        Load(QByteArray("{\"batchmode\": \"") + text + "\"}", out);
        EXPECT_EQ(out.BatchMode, mode) << text;
    }
    TLoaded out;
    out.BatchMode = bmMove;
    // An empty text counts as absent and is not an unknown mode.
    Load(R"({"batchmode": ""})", out);
    EXPECT_EQ(out.BatchMode, bmMove);

    // A bad mode leaves every value of the caller, the rule included.
    out.Rule.reset();
    try {
        // The rule and the pair setting in this file are valid, yet they must not be applied: the
        // mode is checked before either of them reaches the caller.
        Load(R"({"batchmode": "shift", "namecollision.rule": "ignore", "pairrename": false})", out);
        FAIL() << "no exception";
    } catch (const EBatchModeError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Batch mode not recognized (shift)"));
    }
    EXPECT_EQ(out.Rule, nullptr);
    EXPECT_TRUE(out.PairRename);
    EXPECT_EQ(out.BatchMode, bmMove);
}

TEST_F(MethodSetFileTest, JsonFileRoundTrip)
{
    // The first method carries a mask, a target and a condition, and the second is inactive, so
    // each of these settings can be followed through the file.
    TBatchMethodNewName first;
    first.Mask = QStringLiteral("<name>_ä");
    first.ApplyTo = TApplyTo::NameAndExtension;
    first.Condition.SetActive(true);
    first.Condition.SetPattern(QStringLiteral("x"));
    TBatchMethodNewName second;
    second.Active = false;
    second.Description = QStringLiteral("off");
    TNameCollisionRuleAppendPattern rule;
    rule.Separator = QStringLiteral("-");
    rule.Pattern = QStringLiteral("<name>");

    const QString path = Dir.filePath(QStringLiteral("round.qorv"));
    // The methods and the rule live on the stack, so saving may only borrow these pointers.
    TBatchMethodPersist::SaveToFile(path, {&first, &second}, &rule, bmMove, QStringLiteral("../out"), false);
    const QByteArray text = Read(path);
    // The header is compared as text, key order and indentation included. The program version
    // stands in it twice, as 4.13 and as 4130000, so a new version must be entered in both places.
    EXPECT_TRUE(text.startsWith("{\n  \"type\": \"preset\",\n  \"program\": \"Nimbrel 4.13\",\n  \"version\": 4130000,\n"
                                "  \"batchmode\": \"move\",\n  \"outputfolder\": \"../out\",\n  \"pairrename\": false,\n"
                                "  \"namecollision.rule\": \"append_pattern\",\n  \"namecollision.separator\": \"-\",\n"
                                "  \"namecollision.pattern\": \"<name>\",\n  \"methods\": [\n"))
        << text.toStdString();
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(text.contains("<name>_\xC3\xA4"));   // UTF-8, not escaped

    TLoaded out;
    TBatchMethodPersist::LoadFromFile(path, out.Methods, out.Rule, out.BatchMode, out.OutputFolder, out.PairRename);
    ASSERT_EQ(out.Methods.size(), 2u);
    auto *loaded = dynamic_cast<TBatchMethodNewName *>(out.Methods[0].get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Mask, first.Mask);
    EXPECT_EQ(loaded->ApplyTo, TApplyTo::NameAndExtension);
    EXPECT_TRUE(loaded->Condition.Active());
    EXPECT_EQ(loaded->Condition.Pattern(), QStringLiteral("x"));
    EXPECT_FALSE(out.Methods[1]->Active);
    EXPECT_EQ(out.Methods[1]->Description, QStringLiteral("off"));
    EXPECT_EQ(out.BatchMode, bmMove);
    EXPECT_EQ(out.OutputFolder, QStringLiteral("../out"));
    EXPECT_FALSE(out.PairRename);
    ASSERT_NE(dynamic_cast<TNameCollisionRuleAppendPattern *>(out.Rule.get()), nullptr);
    EXPECT_EQ(out.Rule->Separator, QStringLiteral("-"));
    EXPECT_EQ(out.Rule->Pattern, QStringLiteral("<name>"));
}

TEST_F(MethodSetFileTest, ReSavingKeepsMembersThatWereNotUsed)
{
    // A later version's key and a value of the wrong type survive a save while
    // the user leaves them alone; an edited setting is written as edited.
    const QByteArray file = R"({"methods": [
        {"methodname": "newname", "mask": 5, "tagpage": "two", "future": {"a": [1, 2]}},
        {"methodname": "newcase", "casetype": "uppercase"}]})";
    const QString path = Dir.filePath(QStringLiteral("kept.qorv"));
    // Saves to the same path each time and returns the parsed file. The list borrows the methods,
    // which stay owned by In.
    const auto saveAgain = [&](const TLoaded &In) {
        QList<TBatchMethod *> list;
        for (const auto &m : In.Methods)
            list << m.get();
        TBatchMethodPersist::SaveToFile(path, list, In.Rule.get(), In.BatchMode, In.OutputFolder, In.PairRename);
        return nlohmann::ordered_json::parse(Read(path).toStdString());
    };

    TLoaded out;
    Load(file, out);
    ASSERT_EQ(out.Methods.size(), 2u);
    nlohmann::ordered_json saved = saveAgain(out);
    // Nobody changed Mask after the load, so the 5 is written back although it could not be used.
    EXPECT_EQ(saved["methods"][0]["mask"], 5);
    EXPECT_EQ(saved["methods"][0]["tagpage"], "two");
    EXPECT_EQ(saved["methods"][0]["future"], nlohmann::ordered_json::parse(R"({"a": [1, 2]})"));
    // A key the method reads itself is not carried as unknown.
    EXPECT_FALSE(saved["methods"][1].contains("casetype"));

    auto *newName = dynamic_cast<TBatchMethodNewName *>(out.Methods[0].get());
    ASSERT_NE(newName, nullptr);
    // An edit replaces only the member it belongs to: the kept 5 gives way to the new mask, and
    // "two" stays.
    newName->Mask = QStringLiteral("<name>");
    saved = saveAgain(out);
    EXPECT_EQ(saved["methods"][0]["mask"], "<name>");
    EXPECT_EQ(saved["methods"][0]["tagpage"], "two");

    // And what was saved loads back the same way.
    TLoaded again;
    TBatchMethodPersist::LoadFromFile(path, again.Methods, again.Rule, again.BatchMode, again.OutputFolder,
                                      again.PairRename);
    EXPECT_EQ(saveAgain(again), saved);
}

// A method just added to the list must come back from a saved set as it was:
// a fresh object holds the values a reader would give it.
TEST_F(MethodSetFileTest, FreshMethodsOfEveryKindSurviveSaveAndLoad)
{
    // fresh owns the methods and list holds their pointers in the same order, so index i means the
    // same method on both sides below.
    TBatchMethodOwnerList fresh;
    QList<TBatchMethod *> list;
    for (const TMethodClassInfo &kind : MethodKinds()) {
        // Kinds that the menu does not show, or that have no creator, are left out.
        if (!kind.InMenu || !kind.Create)
            continue;
        fresh.push_back(kind.Create());
        list.append(fresh.back().get());
    }
    // 14 is the number of methods in the menu: the 16 entries of the index less 2 separators. A
    // new menu method changes both numbers.
    ASSERT_EQ(list.size(), 14);
    const QString path = Dir.filePath(QStringLiteral("fresh.qorv"));
    TBatchMethodPersist::SaveToFile(path, list, nullptr, bmRename, QString(), false);
    TLoaded out;
    TBatchMethodPersist::LoadFromFile(path, out.Methods, out.Rule, out.BatchMode, out.OutputFolder, out.PairRename);
    ASSERT_EQ(out.Methods.size(), fresh.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(out.Methods[i]->SaveToJSON().dump(), fresh[i]->SaveToJSON().dump())
            << fresh[i]->GetMethodId().toStdString();
        // The same holds for the object itself read back from its own JSON.
        const std::unique_ptr<TBatchMethod> again = CreateMethodOfKind(fresh[i]->GetMethodId());
        // This path leaves out the file and the list reader, so a failure here points at the
        // method's own reading and writing.
        again->LoadFromJSON(fresh[i]->SaveToJSON());
        EXPECT_EQ(again->SaveToJSON().dump(), fresh[i]->SaveToJSON().dump()) << fresh[i]->GetMethodId().toStdString();
    }
}

TEST_F(MethodSetFileTest, SavedKeysDependOnModeAndRule)
{
    // Returns the keys in the order they are written, which ordered_json keeps; a plain json
    // object would sort them.
    const auto saved = [](TBatchMode Mode, const TNameCollisionRule *Rule) {
        nlohmann::ordered_json o = TBatchMethodPersist::SaveToJSON({}, Rule, Mode, QStringLiteral("out"), true);
        QStringList keys;
        for (auto it = o.begin(); it != o.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        return keys.join(u',');
    };
    const QString common = QStringLiteral("type,program,version,batchmode");
    TNameCollisionRuleIgnore ignore;
    TNameCollisionRuleAppendNumber number;
    TNameCollisionRuleNewName newName;
    // Renaming writes no output folder, though one is passed. Without a rule the rule key is still
    // written, but neither separator nor pattern.
    EXPECT_EQ(saved(bmRename, nullptr), common + QStringLiteral(",pairrename,namecollision.rule,methods"));
    EXPECT_EQ(saved(bmCopy, &ignore), common + QStringLiteral(",outputfolder,pairrename,namecollision.rule,methods"));
    // A rule writes only what it uses: the number rule a separator, the new-name rule a separator
    // and a pattern, the ignore rule neither.
    EXPECT_EQ(saved(bmRename, &number),
              common + QStringLiteral(",pairrename,namecollision.rule,namecollision.separator,methods"));
    EXPECT_EQ(saved(bmRename, &newName),
              common + QStringLiteral(",pairrename,namecollision.rule,namecollision.separator,"
                                      "namecollision.pattern,methods"));
    EXPECT_EQ(TBatchMethodPersist::SaveToJSON({}, &newName, bmCopy, {}, false)["batchmode"], "copy");
}

TEST_F(MethodSetFileTest, SaveReplacesAWholeFileOrNothing)
{
    const QString path = Write("old contents that are longer than the new file will be ......................"
                               "..............................................................................");
    TBatchMethodPersist::SaveToFile(path, {}, nullptr, bmRename, {}, false);
    EXPECT_TRUE(Read(path).startsWith("{\n  \"type\""));
    // Nothing may follow the closing brace. An empty list may be written on one line or on two.
    EXPECT_TRUE(Read(path).endsWith("]\n}") || Read(path).endsWith("[]\n}"));
    // A target that cannot be written raises and leaves what was there.
    QDir(Dir.path()).mkdir(QStringLiteral("folder.qorv"));
    EXPECT_THROW(TBatchMethodPersist::SaveToFile(Dir.filePath(QStringLiteral("folder.qorv")), {}, nullptr, bmRename,
                                                 {}, false),
                 ENimbrelException);
    EXPECT_TRUE(QFileInfo(Dir.filePath(QStringLiteral("folder.qorv"))).isDir());
    EXPECT_THROW(TBatchMethodPersist::SaveToFile(Dir.filePath(QStringLiteral("no/such/folder.qorv")), {}, nullptr,
                                                 bmRename, {}, false),
                 ENimbrelException);
}

TEST_F(MethodSetFileTest, LegacyIniFile)
{
    // Each line under [methods] is one settings string and not a key with a value. In it $?$59$:$
    // stands for the character with code 59, the semicolon, and $?$34$:$ for code 34, the quote,
    // since a quote followed by a semicolon ends a value. Section, key and rule names are read
    // without regard to case, and blanks before a method line are ignored.
    const QByteArray ini =
        "[header]\r\n"
        "batchmode=Move\r\n"
        "outputfolder=D:\\out\r\n"
        "pairrename=0\r\n"
        "\r\n"
        "[methods]\r\n"
        "methodname:\"TRenMethod_NewName\";mask:\"<name>$?$59$:$x=y\";applyto:\"extension\";active:\"0\";"
        "methoddescription:\"say $?$34$:$hi$?$34$:$\";\r\n"
        "  methodname:\"newname\";mask:\"b\";\r\n"
        "[NameCollision]\r\n"
        "Rule=APPEND_NUMBER\r\n"
        "separator=-\r\n";
    TLoaded out;
    Load(ini, out);
    ASSERT_EQ(out.Methods.size(), 2u);
    auto *first = dynamic_cast<TBatchMethodNewName *>(out.Methods[0].get());
    ASSERT_NE(first, nullptr);
    // The code 59 became a semicolon, and the equals sign inside the value did not cut it short.
    EXPECT_EQ(first->Mask, QStringLiteral("<name>;x=y"));
    EXPECT_EQ(first->ApplyTo, TApplyTo::Extension);
    EXPECT_FALSE(first->Active);
    EXPECT_EQ(first->Description, QStringLiteral("say \"hi\""));
    auto *second = dynamic_cast<TBatchMethodNewName *>(out.Methods[1].get());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->Mask, QStringLiteral("b"));
    // No active setting was given for this method, which leaves it switched on.
    EXPECT_TRUE(second->Active);
    EXPECT_EQ(out.BatchMode, bmMove);
    EXPECT_EQ(out.OutputFolder, QStringLiteral("D:\\out"));
    EXPECT_FALSE(out.PairRename);
    ASSERT_NE(dynamic_cast<TNameCollisionRuleAppendNumber *>(out.Rule.get()), nullptr);
    EXPECT_EQ(out.Rule->Separator, QStringLiteral("-"));

    // Without [header] and [namecollision]: the caller's values and "fail" with "_".
    TLoaded bare;
    Load("[methods]\nmethodname:\"newname\";\n", bare);
    EXPECT_EQ(bare.Methods.size(), 1u);
    EXPECT_EQ(bare.BatchMode, bmCopy);
    EXPECT_EQ(bare.OutputFolder, QStringLiteral("keep"));
    EXPECT_TRUE(bare.PairRename);
    EXPECT_NE(dynamic_cast<TNameCollisionRuleFail *>(bare.Rule.get()), nullptr);
    EXPECT_EQ(bare.Rule->Separator, QStringLiteral("_"));

    // UTF-16 with its byte-order mark, as the previous version may have written.
    QByteArray utf16("\xFF\xFE");
    const QString text = QStringLiteral("[methods]\r\nmethodname:\"newname\";mask:\"ü\";\r\n");
    // Two bytes for each code unit, in the byte order of the machine; the mark FF FE fits a
    // little-endian one.
    utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    TLoaded wide;
    Load(utf16, wide);
    ASSERT_EQ(wide.Methods.size(), 1u);
    EXPECT_EQ(dynamic_cast<TBatchMethodNewName *>(wide.Methods[0].get())->Mask, QStringLiteral("ü"));
}

TEST_F(MethodSetFileTest, UnknownMethodsStopTheLoadAndKeepWhatWasMade)
{
    TLoaded out;
    try {
        Load(R"({"namecollision.rule":"ignore","methods":[{"methodname":"newname"},{"methodname":"NEWNAME"}]})", out);
        FAIL() << "no exception";
    } catch (const EMethodSetError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unknown method (NEWNAME)"));
    }
    // The methods read before the unknown one stay in the caller's list, so after an exception the
    // list must not be taken as untouched. The rule is set only after the methods and is still
    // null.
    EXPECT_EQ(out.Methods.size(), 1u);
    EXPECT_EQ(out.Rule, nullptr);
    EXPECT_EQ(LoadError("[methods]\nmethodname:\"TRenMethod_Bogus\";\n"), QStringLiteral("Unknown method (TRenMethod_Bogus)"));
    EXPECT_EQ(LoadError("[methods]\nmask:\"x\";\n"), QStringLiteral("Unknown method ()"));
}

TEST(MethodFactory, IdentifiersAndRegistration)
{
    // Method id, previous class name and the current display name.
    for (const QString &id : {QStringLiteral("newname"), QStringLiteral("TRenMethod_NewName"),
                              LangText("methodname_newname")}) {
        const std::unique_ptr<TBatchMethod> method = TBatchMethodPersist::CreateMethod(id);
        EXPECT_NE(dynamic_cast<TBatchMethodNewName *>(method.get()), nullptr) << id.toStdString();
    }
    // Matching is exact: upper case or a trailing space is enough to miss.
    for (const QString &id : {QStringLiteral("NEWNAME"), QStringLiteral("outputfolder"), QString(),
                              QStringLiteral("newname ")})
        EXPECT_THROW(TBatchMethodPersist::CreateMethod(id), EMethodSetError) << id.toStdString();

    // A known kind can be made only once its module registered it.
    TBatchMethodPersist::RegisterMethodClass(QStringLiteral("testpending"), {});
    // The empty function registers the identifier without a way to make the method, so creation
    // raises as for an unknown one.
    EXPECT_THROW(TBatchMethodPersist::CreateMethod(QStringLiteral("testpending")), EMethodSetError);
    // Registering under the method id is enough for the previous class name and the display name
    // to work too.
    TBatchMethodPersist::RegisterMethodClass(QStringLiteral("replace"),
                                             [] { return std::unique_ptr<TBatchMethod>(new TReplaceTextMethod); });
    for (const QString &id : {QStringLiteral("replace"), QStringLiteral("TRenMethod_Replace"),
                              LangText("methodname_replace")})
        EXPECT_NE(dynamic_cast<TReplaceTextMethod *>(TBatchMethodPersist::CreateMethod(id).get()), nullptr);

    TBatchMethodPersist::RegisterMethodClass(QStringLiteral("testcase"),
                                             [] { return std::unique_ptr<TBatchMethod>(new TCaseMethod); });
    EXPECT_NE(dynamic_cast<TCaseMethod *>(TBatchMethodPersist::CreateMethod(QStringLiteral("testcase")).get()),
              nullptr);
}

TEST(MethodIndex, MenuOrderWithSeparators)
{
    const TMethodIndexList &index = GetMethodIndex();
    // An empty string marks a separator, so 14 methods and 2 separators make 16 entries.
    const char *ids[] = {"newname", "newcase", "move", "remove", "removepattern", "renumber", "replace", "add",
                         "list", "listreplace", "swap", "trim", "", "timestamp", "", "script"};
    ASSERT_EQ(index.Count(), 16);
    for (int i = 0; i < 16; ++i) {
        const TMethodIndexEntry &entry = index.GetEntry(i);
        if (!*ids[i]) {
            EXPECT_TRUE(entry.IsSeparator()) << i;
            EXPECT_TRUE(entry.Caption.isEmpty()) << i;
            continue;
        }
        ASSERT_NE(entry.MethodClass, nullptr) << i;
        EXPECT_EQ(entry.MethodClass->MethodId, QString::fromLatin1(ids[i]));
        EXPECT_EQ(entry.Caption, LangText(std::string("methodname_") + ids[i]));
    }
    EXPECT_TRUE(index.GetEntry(0).Available());
    EXPECT_NE(dynamic_cast<TBatchMethodNewName *>(index.GetEntry(0).CreateMethod().get()), nullptr);
    // Entry 12 is a separator and has nothing to make. Valid positions run from 0 to 15, and those
    // on either side raise instead of giving an empty entry.
    EXPECT_THROW(index.GetEntry(12).CreateMethod(), EMethodSetError);
    EXPECT_THROW(index.GetEntry(16), EMethodSetError);
    EXPECT_THROW(index.GetEntry(-1), EMethodSetError);
    // Positions count the separators, so script is 15 and not 13.
    EXPECT_EQ(index.IndexOfMethodId(QStringLiteral("script")), 15);
    EXPECT_EQ(index.IndexOfMethodId(QStringLiteral("outputfolder")), -1);
}

// A pair is a name, a colon and a quoted value that ends at a quote followed by a semicolon. So
// x:"y keeps its inner quote, and a last pair without that ending is dropped while the pairs
// before it stay. Codes such as $?$59$:$ are decoded and do not end a value.
TEST(DecodeSettingsString, Pairs)
{
    struct TCase
    {
        const char *Text;
        QStringList Expected;
    } cases[] = {
        {"methodname:\"TRenMethod_Replace\";text:\"a$?$59$:$b\";",
         {QStringLiteral("methodname=TRenMethod_Replace"), QStringLiteral("text=a;b")}},
        {"  a:\"1\"; b:\"say $?$34$:$x$?$34$:$\";", {QStringLiteral("a=1"), QStringLiteral("b=say \"x\"")}},
        // an empty value sets nothing; a value may hold ':' and '"'
        {"a:\"\";b:\"x:\"y\";", {QStringLiteral("b=x:\"y")}},
        // the only pair lacks its closing quote and semicolon
        {"methodname:\"TRenMethod_Replace", {}},
        {"a:\"1\";b:\"2\"", {QStringLiteral("a=1")}},
        {"a:\"\"", {}},
        {"abcd", {}},
        {"", {}},
    };
    for (const TCase &c : cases) {
        // The old entry must be gone afterwards even when the text holds no pair: the list is
        // replaced, not added to.
        QStringList strings{QStringLiteral("stale=1")};
        DecodeSettingsString(strings, QString::fromUtf8(c.Text));
        EXPECT_EQ(strings, c.Expected) << c.Text;
    }
}

} // namespace
