// Stored forms kept byte for byte: method-set files (JSON and legacy INI), every method's legacy strings, config.json.
//
// The files under fixtures/stored_forms/ were written by an earlier build. A
// change that alters a stored form on purpose regenerates them with
// NIMBREL_WRITE_GOLDEN=1 and says so in its commit.

#include "core/Stuff.h"
#include "core/uConfig.h"
#include "engine/BatchMethodFilePersist.h"
#include "engine/NameCollisionRule.h"
#include "support/FileFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString GoldenDir = QStringLiteral(NIMBREL_TEST_DIR "/engine/fixtures/stored_forms/");

// Compares Data with the golden file Name, or writes it when asked to.
void ExpectGolden(const QString &Name, const QByteArray &Data)
{
    if (qEnvironmentVariableIsSet("NIMBREL_WRITE_GOLDEN")) {
        WriteFile(GoldenDir + Name, Data);
        return;
    }
    const QByteArray golden = ReadFile(GoldenDir + Name);
    ASSERT_FALSE(golden.isEmpty()) << Name.toStdString();
    EXPECT_EQ(Data.toStdString(), golden.toStdString()) << Name.toStdString();
}

struct TLoaded
{
    TBatchMethodOwnerList Methods;
    std::unique_ptr<TNameCollisionRule> Rule;
    TBatchMode Mode = bmRename;
    QString OutputFolder;
    bool PairRename = false;

    QByteArray Save(const QString &Path) const
    {
        QList<TBatchMethod *> list;
        for (const auto &m : Methods)
            list.append(m.get());
        TBatchMethodPersist::SaveToFile(Path, list, Rule.get(), Mode, OutputFolder, PairRename);
        return ReadFile(Path);
    }
};

TLoaded Load(const QString &Path)
{
    TLoaded l;
    TBatchMethodPersist::LoadFromFile(Path, l.Methods, l.Rule, l.Mode, l.OutputFolder, l.PairRename);
    return l;
}

// The settings string of a legacy method line, as the previous version wrote it.
QString EncodeLegacyLine(const QStringList &Strings)
{
    QString line;
    for (const QString &entry : Strings) {
        const qsizetype eq = entry.indexOf(u'=');
        // A raw line break would end the line of the file.
        QString value = EscapeLineBreaks(entry.mid(eq + 1));
        value.replace(u'"', QStringLiteral("$?$34$:$"));
        value.replace(u';', QStringLiteral("$?$59$:$"));
        line += entry.left(eq) + QStringLiteral(":\"") + value + QStringLiteral("\";");
    }
    return line;
}

class StoredForms : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QTemporaryDir Dir;
};

}  // namespace

TEST_F(StoredForms, MethodSetWithEveryKindSavesTheSameBytes)
{
    const TLoaded loaded = Load(GoldenDir + QStringLiteral("every_method.qorv"));
    ASSERT_EQ(loaded.Methods.size(), 13u);
    ExpectGolden(QStringLiteral("every_method.qorv"), loaded.Save(Dir.filePath(QStringLiteral("again.qorv"))));
}

TEST_F(StoredForms, LegacyStringsAndLegacyFileOfEveryKind)
{
    const TLoaded loaded = Load(GoldenDir + QStringLiteral("every_method.qorv"));
    QByteArray strings;
    QString ini
        = QStringLiteral("[header]\r\nbatchmode=Copy\r\noutputfolder=/tmp/out\r\npairrename=1\r\n\r\n[methods]\r\n");
    for (const auto &m : loaded.Methods) {
        QStringList list;
        m->SaveToStrings(list);
        strings += "[" + m->GetMethodId().toUtf8() + "]\n" + list.join(u'\n').toUtf8() + "\n";
        QStringList line {QStringLiteral("methodname=") + m->GetMethodId()};
        if (!m->Description.isEmpty())
            line.append(QStringLiteral("methoddescription=") + m->Description);
        line.append(QStringLiteral("active=") + LegacyBoolText(m->Active));
        line.append(list);
        ini += EncodeLegacyLine(line) + QStringLiteral("\r\n");
    }
    ini += QStringLiteral("\r\n[namecollision]\r\nrule=append_pattern\r\nseparator=~\r\npattern=x\r\n");
    ExpectGolden(QStringLiteral("every_method.strings"), strings);

    const QString iniPath = Dir.filePath(QStringLiteral("legacy.qorv"));
    WriteFile(iniPath, ini.toUtf8());
    const TLoaded fromIni = Load(iniPath);
    ExpectGolden(QStringLiteral("every_method_from_legacy.qorv"),
        fromIni.Save(Dir.filePath(QStringLiteral("from_legacy.qorv"))));
}

TEST_F(StoredForms, ConfigSavesTheSameBytes)
{
    // The defaults, then every Boolean turned over and every whole number one up.
    TConfig defaults;
    const QString first = Dir.filePath(QStringLiteral("config.json"));
    defaults.SaveToFile(first);
    ExpectGolden(QStringLiteral("config_defaults.json"), ReadFile(first));

    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(ReadFile(first).toStdString());
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() == "version")
            continue;
        if (it->is_boolean())
            *it = !it->get<bool>();
        else if (it->is_number_integer())
            *it = it->get<int>() + 1;
    }
    doc["language"] = "German";
    doc["rename.replacechar"] = "#";
    doc["main.methoddescription"] = "never";
    doc["image.datefield"] = "gpsdatetime";
    doc["methods.recent"] = {"/a/one.qorv", "/b/two.qorv"};
    doc["windowsizes"] = {{"TQorvMain", {{"width", 900}, {"height", 700}, {"left", 5}, {"top", 6}}}};
    doc["unknown.member"] = "kept";
    const QString second = Dir.filePath(QStringLiteral("changed.json"));
    WriteFile(second, QByteArray::fromStdString(doc.dump(2)));
    TConfig changed;
    ASSERT_TRUE(changed.LoadFromFile(second));
    changed.SaveToFile(second);
    ExpectGolden(QStringLiteral("config_changed.json"), ReadFile(second));
}
