/*
 * Tests the built-in English texts, the compiled gettext catalogues that replace them, and the
 * placeholder formatting both rely on. The Languages fixture compiles GermanPo with msgfmt into a
 * temporary Lang folder, SetLanguage loads it from there, and LangText or the installed translator
 * then serves the texts. The current language is shared by the whole program, so the fixture
 * resets it before and after each test. FormatSignature compares the placeholders of two texts,
 * and a translation that would fill differently gives way to the English one.
 */
#include "core/LangTranslator.h"
#include "core/MoFile.h"
#include "core/StuffPaths.h"
#include "core/lang.h"
#include "support/FileFixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this by argument-dependent lookup, which searches the namespace of QString. It
// therefore stands in the global namespace; in the unnamed one below it would not be found.
static void PrintTo(const QString &S, std::ostream *Os)
{
    *Os << '"' << S.toStdString() << '"';
}

namespace {

// Holds one entry for each way a lookup can go: by context, by context with an outdated msgid, by
// msgid alone, with wrong or missing placeholders, with reordered ones, and for window texts.
// Changing an entry changes what several tests expect.
const char *const GermanPo = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"

msgctxt "lang.msg_confirm_clearmethodlist"
msgid "Clear method list?"
msgstr "Methodenliste leeren?"

msgctxt "lang.txtok"
msgid "An older English text"
msgstr "In Ordnung"

msgid "List is empty"
msgstr "Liste ist leer"

msgid "Cannot add files.\n\nYou cannot load more than %d items into the list."
msgstr "Kann nicht mehr als %s Elemente laden."

msgid "%d of the items are already in the list"
msgstr "Einige Elemente sind schon in der Liste"

msgid "%d items were not found.\n\n%s"
msgstr "%1:s\n\n%0:d Elemente nicht gefunden"

msgid "Select folder"
msgstr "Ordner wählen"

msgid "Window caption %1"
msgstr "Fenstertitel %1"
)";

// Compiles Po into Mo with the system's msgfmt.
bool Msgfmt(const QString &Po, const QString &Mo, const char *Endianness = "little")
{
    QProcess P;
    P.start(QStringLiteral("msgfmt"), {QStringLiteral("--endianness=%1").arg(Endianness), QStringLiteral("-o"), Mo, Po});
    // waitForFinished also returns false when the program could not be started or needs more than
    // 30 seconds, so a true result means that Mo was written by a clean exit.
    return P.waitForFinished(30000) && P.exitStatus() == QProcess::NormalExit && P.exitCode() == 0;
}

// Each test starts in English with a fresh de.mo in the program's Lang folder. Tests that need
// another catalogue write it before they call SetLanguage.
class Languages : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogues are compiled while the tests run, so a system without msgfmt skips these
        // tests instead of failing them.
        if (QStandardPaths::findExecutable(QStringLiteral("msgfmt")).isEmpty())
            GTEST_SKIP() << "msgfmt is not installed";
        ASSERT_TRUE(Root.isValid());
        // Both paths end in a slash, because the tests append file names to them directly.
        Prog = Root.filePath("prog") + "/";
        Lang = Prog + "Lang/";
        QDir().mkpath(Lang);
        OldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", Root.filePath("config").toUtf8());
        SetProgramFolderOverride(Prog);
        // Called after the folders are redirected, so nothing kept from an earlier language or
        // folder reaches this test.
        TLang::Reset();
        WriteFile(Root.filePath("de.po"), GermanPo);
        ASSERT_TRUE(Msgfmt(Root.filePath("de.po"), Lang + "de.mo"));
    }
    void TearDown() override
    {
        TLang::Reset();
        SetProgramFolderOverride(QString());
        qputenv("XDG_CONFIG_HOME", OldXdg);
    }

    QTemporaryDir Root;
    QString Prog, Lang;
    QByteArray OldXdg;
};

} // namespace

TEST(Catalogue, EnglishTextsAreBuiltIn)
{
    const struct {
        const char *Name;
        const char *English;
    } Cases[] = {
        {"err_100", "OK"},
        {"err_102", "is not supported in filenames"},
        {"err_130", "OK, collision rule applied"},
        {"err_fieldwriteerror", "Could not verify field write"},
        {"msg_confirm_overwritefile",
         "Overwrite file?\n\nYou are about to overwrite the file \"%s\". Do you want to continue?"},
        {"msg_error_mustenablebeforeaddfolders", "You must enable either \"%s\" or \"%s\""},
        {"msg_info_fileactionresult", "%d files was successfully %s.\n%d files could not be %s."},
        {"txtrecyclebin", "Recyle bin"},
        {"nth3", "3rd"},
        {"day_short_7", "Sun"},
        {"month_05_long", "May"},
        {"month_05_short", "May"},
        {"month_09_short", "Sep"},
        {"txtnamecollisionrule_appendimgsubsec", "Append image sub second"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(LangText(C.Name), QString::fromUtf8(C.English)) << C.Name;
    // An unknown name comes back from LangText as the name itself, while LangEnglishText returns
    // an empty text. Only the second can therefore tell whether an entry exists.
    EXPECT_EQ(LangText("no_such_entry"), "no_such_entry");
    EXPECT_TRUE(LangEnglishText("no_such_entry").isEmpty());

    const QStringList Names = LangEntryNames();
    // A set drops repeated names, so the two sizes agree only if each name occurs once.
    EXPECT_EQ(QSet<QString>(Names.begin(), Names.end()).size(), Names.size()) << "duplicate entry names";
    for (const QString &N : Names)
        EXPECT_FALSE(LangEnglishText(N.toStdString()).isEmpty()) << N.toStdString();
}

TEST(Catalogue, LanguageNames)
{
    const auto &Names = TLang::BuildLanguageNames();
    EXPECT_EQ(Names.value("aa"), "Afar");
    EXPECT_EQ(Names.value("om"), "(Afan)/Oromoor/Oriya");
    EXPECT_EQ(Names.value("nb-no"), "Norwegian (Bokmal)");
    EXPECT_EQ(Names.value("en-cb"), "English (Caribbean)");
    EXPECT_EQ(Names.value("sr-sp"), "Serbian (Serbia and Montenegro)");
    EXPECT_EQ(Names.value("zh-tw"), "Chinese (Traditional)");
    EXPECT_EQ(Names.value("zh-hk"), "Chinese (Hong Kong SAR)");
    EXPECT_EQ(Names.value("ar-ae"), "Arabic (U.A.E.)");
    EXPECT_EQ(Names.value("kok"), "Konkani");
}

TEST_F(Languages, SwitchToACatalogueAndBackToEnglish)
{
    EXPECT_TRUE(TLang::IsEnglish());
    QString Error;
    // The context of an entry is "lang." followed by its name. This finds txtok although its msgid
    // in the catalogue is no longer the current English text; entries without a context are found
    // by their English text.
    ASSERT_TRUE(TLang::SetLanguage("de", &Error)) << Error.toStdString();
    EXPECT_FALSE(TLang::IsEnglish());
    EXPECT_EQ(TLang::CurrentLanguage(), "de");
    EXPECT_EQ(LangText("msg_confirm_clearmethodlist"), "Methodenliste leeren?"); // by context
    EXPECT_EQ(LangText("txtok"), "In Ordnung");                                // context wins over msgid
    EXPECT_EQ(LangText("msg_error_listisempty"), "Liste ist leer");             // by msgid
    EXPECT_EQ(LangText("txtselectfolder"), "Ordner wählen");
    EXPECT_EQ(LangText("txtfiles"), "Files");                                   // not translated
    // The translation names its arguments by index: %1:s takes "a.txt" and comes first, %0:d takes
    // "3". The caller passes them in the English order all the same.
    EXPECT_EQ(FormatText(LangText("msg_error_notfounditems"), {"3", "a.txt"}), "a.txt\n\n3 Elemente nicht gefunden");

    ASSERT_TRUE(TLang::SetLanguage("en"));
    EXPECT_TRUE(TLang::IsEnglish());
    EXPECT_EQ(LangText("msg_confirm_clearmethodlist"), "Clear method list?");
    EXPECT_EQ(LangText("txtselectfolder"), "Select folder");
}

TEST_F(Languages, TranslationWithOtherPlaceholdersFallsBackToEnglish)
{
    // One German text has %s where the English has %d, the other has no placeholder at all.
    // Filling them would misplace or lose an argument, so each falls back by itself while the
    // language stays German.
    ASSERT_TRUE(TLang::SetLanguage("de"));
    EXPECT_EQ(LangText("msg_error_cannotaddsomanyfiles"),
              "Cannot add files.\n\nYou cannot load more than %d items into the list.");
    EXPECT_EQ(LangText("msg_info_itemsalreadyinlist"), "%d of the items are already in the list");
}

TEST_F(Languages, BigEndianCatalogueReadsTheSame)
{
    // Replaces the little-endian de.mo from SetUp, and must do so before SetLanguage reads the
    // file.
    ASSERT_TRUE(Msgfmt(Root.filePath("de.po"), Lang + "de.mo", "big"));
    ASSERT_TRUE(TLang::SetLanguage("de"));
    EXPECT_EQ(LangText("msg_confirm_clearmethodlist"), "Methodenliste leeren?");
    EXPECT_EQ(LangText("msg_error_listisempty"), "Liste ist leer");
}

TEST_F(Languages, CatalogueFilesAreFoundInAnyLetterCase)
{
    // The Lang folder goes away first, so the catalogues can only be found through the lower-case
    // folder name.
    QDir(Lang).removeRecursively();
    const QString Lower = Prog + "lang/";
    QDir().mkpath(Lower);
    ASSERT_TRUE(Msgfmt(Root.filePath("de.po"), Lower + "pt_BR.mo"));
    // The copies all have the same content, since only the file names matter here. DE.MO is listed
    // as "de" and pt_BR.mo as "pt-br", while xx has no language name and is left out, as is
    // readme.txt.
    QFile::copy(Lower + "pt_BR.mo", Lower + "DE.MO");
    QFile::copy(Lower + "pt_BR.mo", Lower + "fr.mo");
    QFile::copy(Lower + "pt_BR.mo", Lower + "xx.mo");
    WriteFile(Lower + "readme.txt", "not a catalogue");

    // The order follows the language names, not the codes: French comes before German although
    // "fr" sorts after "de".
    EXPECT_EQ(TLang::GetLanguageList(), QStringList({"fr=French", "de=German", "pt-br=Portuguese (Brazil)"}));
    EXPECT_EQ(TLang::Languages(), TLang::GetLanguageList());

    ASSERT_TRUE(TLang::SetLanguage("pt-br"));
    EXPECT_EQ(LangText("msg_error_listisempty"), "Liste ist leer");
}

TEST_F(Languages, MissingOrMalformedCatalogueKeepsTheTexts)
{
    ASSERT_TRUE(TLang::SetLanguage("de"));
    QString Error;
    // No catalogue exists for en-gb. The call fails and reports an error, yet the code becomes the
    // current language while the German texts stay in use.
    EXPECT_FALSE(TLang::SetLanguage("en-gb", &Error));
    EXPECT_FALSE(Error.isEmpty());
    EXPECT_EQ(TLang::CurrentLanguage(), "en-gb"); // remembered all the same
    EXPECT_FALSE(TLang::IsEnglish());
    EXPECT_EQ(LangText("msg_error_listisempty"), "Liste ist leer");

    // 40 bytes hold the 28-byte header and only the beginning of the string tables, so the file is
    // recognised as a catalogue but cannot be complete.
    WriteFile(Lang + "fr.mo", ReadFile(Lang + "de.mo").left(40));
    Error.clear();
    EXPECT_FALSE(TLang::SetLanguage("fr", &Error));
    EXPECT_TRUE(Error.contains("fr.mo")) << Error.toStdString();
    EXPECT_EQ(LangText("msg_error_listisempty"), "Liste ist leer");
}

TEST_F(Languages, MalformedMoDataIsRefusedNotReadOutOfBounds)
{
    const QByteArray Good = ReadFile(Lang + "de.mo");
    TMoFile Mo;
    // The unchanged data has to load first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(Mo.LoadFromData(Good));
    EXPECT_GE(Mo.Entries().size(), 7u);

    // Every truncation loses a table or a string.
    for (qsizetype Len = 0; Len < Good.size(); ++Len)
        EXPECT_FALSE(Mo.LoadFromData(Good.left(Len))) << Len;

    // Overwrites four bytes in a fresh copy, lowest byte first, so 0x12345678 is stored as 78 56
    // 34 12. This fits Good, which msgfmt wrote as little-endian, and the patches do not add up
    // from case to case.
    auto Patched = [&](int Pos, quint32 Value) {
        QByteArray B = Good;
        for (int i = 0; i < 4; ++i)
            B[Pos + i] = char((Value >> (8 * i)) & 0xFF);
        return B;
    };
    // The header has the magic number at 0, the revision at 4, the count at 8 and the offset of
    // the first table at 12. That table starts at 28 with the length of the first string, followed
    // by its offset at 32. The large values catch bounds checks done in 32 bits: 0xFFFFFFF0 plus a
    // table of 72 bytes would wrap round to 56 and seem to fit.
    const struct {
        const char *What;
        QByteArray Data;
    } Cases[] = {
        {"bad magic", Patched(0, 0x12345678)},
        {"revision 2", Patched(4, 0x00020000)},
        {"huge count", Patched(8, 0xFFFFFFFF)},
        {"table outside", Patched(12, 0xFFFFFFF0)},
        {"string offset outside", Patched(28 + 4, 0x7FFFFFFF)},
        {"string length outside", Patched(28, 0xFFFFFFFF)},
    };
    for (const auto &C : Cases) {
        QString Error;
        EXPECT_FALSE(Mo.LoadFromData(C.Data, &Error)) << C.What;
        EXPECT_FALSE(Error.isEmpty()) << C.What;
        // The object has held a good catalogue before, so this also shows that a refused load
        // leaves no old entries behind.
        EXPECT_TRUE(Mo.Entries().empty()) << C.What;
    }
}

TEST_F(Languages, TranslatorServesWindowTextsAndAnnouncesEverySwitch)
{
    struct TCounter : QObject {
        int Changes = 0;
        bool eventFilter(QObject *, QEvent *E) override
        {
            if (E->type() == QEvent::LanguageChange)
                ++Changes;
            // Returning false passes the event on, so counting does not change what the
            // application does.
            return false;
        }
    } Counter;
    // A filter on the application object sees the events of all objects in its thread, so one
    // switch may count more than once. The checks below therefore ask for an increase, not for an
    // exact number.
    qApp->installEventFilter(&Counter);
    TLangTranslator::Install();

    ASSERT_TRUE(TLang::SetLanguage("de"));
    // The catalogue has no TfrmAddDir context; the text is found by its msgid alone.
    EXPECT_EQ(QCoreApplication::translate("TfrmAddDir", "Select folder"), "Ordner wählen");
    EXPECT_EQ(QCoreApplication::translate("TfrmAddDir", "Window caption %1"), "Fenstertitel %1");
    EXPECT_EQ(QCoreApplication::translate("TfrmAddDir", "Untranslated"), "Untranslated");
    const int AfterGerman = Counter.Changes;
    EXPECT_GE(AfterGerman, 1);

    ASSERT_TRUE(TLang::SetLanguage("en"));
    EXPECT_GT(Counter.Changes, AfterGerman);
    EXPECT_EQ(QCoreApplication::translate("TfrmAddDir", "Select folder"), "Select folder");
    qApp->removeEventFilter(&Counter);
}

TEST(FormatText, FillsPascalStylePlaceholders)
{
    // Precision counts digits without the sign, so %.3d turns -7 into "-007", while for %s it cuts
    // the text. After %1:s a plain %s takes argument 2, giving "b c". What cannot be filled, such
    // as the "% o" in "50% off" or an overlong width, stays as written.
    const struct {
        const char *Fmt;
        QStringList Args;
        const char *Expected;
    } Cases[] = {
        {"%s and %d", {"a", "5"}, "a and 5"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"%1:s %s", {"a", "b", "c"}, "b c"}, // continues after the indexed one
        {"[%5d]", {"42"}, "[   42]"},
        {"[%-4s]", {"ab"}, "[ab  ]"},
        {"%.3d", {"7"}, "007"},
        {"%.3d", {"-7"}, "-007"},
        {"%.2s", {"abcdef"}, "ab"},
        {"100%%", {}, "100%"},
        {"%d of %d", {"1"}, "1 of %d"}, // a missing argument stays as written
        {"50% off", {"x"}, "50% off"},
        {"ends with %", {}, "ends with %"},
        {"%99999999999s", {"a"}, "%99999999999s"},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(C.Fmt), C.Args), QString::fromUtf8(C.Expected)) << C.Fmt;
}

TEST(FormatText, SignaturesTellWhetherTwoTextsFillAlike)
{
    // A signature goes by argument number and type, not by position in the text: "%1:s, %0:d"
    // equals "%d items, %s" because argument 0 is a number and 1 a string in both. A doubled or
    // lone percent sign takes no argument and does not count.
    const struct {
        const char *A, *B;
        bool Same;
    } Cases[] = {
        {"%d items, %s", "%0:d Elemente, %1:s", true},
        {"%d items, %s", "%1:s, %0:d", true},
        {"%d items, %s", "%s items, %d", false},
        {"%d items", "Elemente", false},
        {"%d items", "%d items %d", false},
        {"%d%%", "%d %%", true},
        {"%s", "%x", false},
        {"no placeholders", "keine", true},
        {"100%", "100%", true},
    };
    // The signatures are compared only with each other, so their own form may change freely.
    for (const auto &C : Cases)
        EXPECT_EQ(FormatSignature(C.A) == FormatSignature(C.B), C.Same) << C.A << " / " << C.B;
}
