/*
 * Exercises reading, editing and writing INI text, through files, byte data and plain strings. A
 * test loads or builds an INI object, queries or changes it by section and key, then compares the
 * answers or the bytes written back. Besides lookups without regard to letter case, the tests pin
 * down what a save must preserve: encoding, comments, key order and the spelling already in the
 * text. Failed loads and malformed numbers must end in the caller's default.
 */
#include "platform/IniFile.h"
#include "support/FileFixtures.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Utf16LeWithBom(const QString &Text)
{
    // The encoder adds no byte order mark unless asked, so the two mark bytes are put in front
    // here.
    return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(Text);
}

} // namespace

TEST(IniFile, Utf16RoundTripKeepsEncodingCommentsAndUnicode)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("update");
    {
        // The inner block destroys F, which flushes and closes the file before it is loaded below.
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Utf16LeWithBom(QStringLiteral("; state\r\n[Update]\r\nClient=abc_123\r\nName=Grüße ✓\r\n")));
    }
    TIniFile Ini;
    ASSERT_TRUE(Ini.LoadFromFile(Path));
    EXPECT_EQ(Ini.Encoding(), TIniFile::TEncoding::Utf16LE);
    EXPECT_EQ(Ini.ReadString("update", "name"), QStringLiteral("Grüße ✓"));

    Ini.WriteString("UPDATE", "lastcheck", "2026-12-18");
    Ini.WriteString("update", "CLIENT", "xyz");
    ASSERT_TRUE(Ini.SaveToFile(Path));

    const QByteArray Saved = ReadFile(Path);
    ASSERT_TRUE(Saved.startsWith("\xFF\xFE"));
    // Client keeps its place and spelling although it was written as CLIENT, and the new key goes
    // to the end of its section, spelled as the caller gave it.
    EXPECT_EQ(Saved, Utf16LeWithBom(QStringLiteral(
                         "; state\r\n[Update]\r\nClient=xyz\r\nName=Grüße ✓\r\nlastcheck=2026-12-18\r\n")));

    TIniFile Again(Path);
    EXPECT_EQ(Again.ReadString("Update", "Client"), "xyz");
    EXPECT_EQ(Again.ReadString("update", "LastCheck"), "2026-12-18");
}

TEST(IniFile, SectionsAndKeysIgnoreLetterCase)
{
    TIniFile Ini;
    Ini.LoadFromText("[GlobalSettings]\nLocation = 1\n[Other]\nlocation=5\n[globalsettings]\nextra=x\n");
    EXPECT_EQ(Ini.ReadInteger("globalsettings", "LOCATION", 0), 1);
    EXPECT_EQ(Ini.ReadInteger("OTHER", "Location", 0), 5);
    // A repeated header continues the first section.
    EXPECT_EQ(Ini.ReadString("GLOBALSETTINGS", "Extra"), "x");
    EXPECT_EQ(Ini.Sections(), QStringList({"GlobalSettings", "Other"}));

    Ini.WriteInteger("GLOBALSETTINGS", "location", 0);
    // The write changed the existing Location instead of adding a second key, and extra follows it
    // because its repeated header was merged.
    EXPECT_EQ(Ini.Keys("globalsettings"), QStringList({"Location", "extra"}));
    EXPECT_EQ(Ini.ReadInteger("globalsettings", "location", 9), 0);
}

TEST(IniFile, EncodingIsDetectedAndWrittenBack)
{
    const struct {
        QByteArray Data;
        TIniFile::TEncoding Encoding;
    } Cases[] = {
        {"[s]\nk=v\n", TIniFile::TEncoding::Utf8},
        {"\xEF\xBB\xBF[s]\nk=v\n", TIniFile::TEncoding::Utf8Bom},
        {Utf16LeWithBom("[s]\nk=v\n"), TIniFile::TEncoding::Utf16LE},
    };
    for (const auto &C : Cases) {
        TIniFile Ini;
        Ini.LoadFromData(C.Data);
        EXPECT_EQ(Ini.Encoding(), C.Encoding);
        EXPECT_EQ(Ini.ReadString("S", "K"), "v");
        EXPECT_EQ(Ini.ToData(), C.Data);
    }
}

TEST(IniFile, ReadIntegerFallsBackOnText)
{
    // Spaces around a number are ignored, and both 0x and $ mark hexadecimal, so $10 gives 16.
    // 99999999999 does not fit a 32-bit int and falls back to -1 like plain text.
    const struct {
        const char *Value;
        int Expected;
    } Cases[] = {
        {"12", 12}, {" 7 ", 7}, {"-3", -3}, {"0x1F", 31}, {"$10", 16},
        {"abc", -1}, {"", -1}, {"1.5", -1}, {"99999999999", -1},
    };
    for (const auto &C : Cases) {
        TIniFile Ini;
        Ini.LoadFromText(QStringLiteral("[s]\nk=%1\n").arg(C.Value));
        EXPECT_EQ(Ini.ReadInteger("s", "k", -1), C.Expected) << C.Value;
    }
}

TEST(IniFile, WrittenValueCannotInjectLines)
{
    TIniFile Ini;
    // If the line breaks reached the output as they are, the second load would find a section evil
    // with key b.
    Ini.WriteString("s", "a", "1\n[evil]\nb=2");
    TIniFile Again;
    Again.LoadFromData(Ini.ToData());
    EXPECT_FALSE(Again.SectionExists("evil"));
    EXPECT_EQ(Again.Keys("s"), QStringList({"a"}));
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    QTemporaryDir Dir;
    TIniFile Ini;
    QString Error;
    EXPECT_FALSE(Ini.LoadFromFile(Dir.filePath("none"), &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(Ini.ReadInteger("globalsettings", "location", 0), 0);
}

// 200,000 sections read in linear time (sections are found through an index).
TEST(IniFile, ManySectionsAndRepeatedHeaders)
{
    QTemporaryDir Dir;
    QByteArray Text;
    for (int I = 0; I < 200000; ++I)
        Text += "[Section" + QByteArray::number(I) + "]\nKey=" + QByteArray::number(I) + "\n";
    Text += "[section7]\nOther=x\n";   // a repeated header, another letter case
    WriteFile(Dir.filePath("many.ini"), Text);
    TIniFile Ini;
    ASSERT_TRUE(Ini.LoadFromFile(Dir.filePath("many.ini")));
    EXPECT_EQ(Ini.ReadString("Section199999", "Key", ""), "199999");
    EXPECT_EQ(Ini.ReadString("SECTION7", "Other", ""), "x");
    // The merged header adds Other without hiding the Key that section had before.
    EXPECT_EQ(Ini.ReadString("Section7", "Key", ""), "7");
    Ini.EraseSection("section5");
    EXPECT_FALSE(Ini.SectionExists("Section5"));
    // Erasing a section must not leave lookups of its neighbours pointing at the wrong one.
    EXPECT_EQ(Ini.ReadString("Section6", "Key", ""), "6");
    Ini.WriteString("New", "A", "1");
    EXPECT_EQ(Ini.ReadString("new", "a", ""), "1");
}
