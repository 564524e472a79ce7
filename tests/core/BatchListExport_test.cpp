/*
 * Runs the batch list exporters on file names that upset naive writers and compares the output
 * with the list. AddPath and FillList build the list, TextColumn and MetaColumn the columns; the
 * exporters then write into a temporary folder or return CSV lines in memory. The result is
 * checked byte for byte or read back: DecodeExport turns file bytes into text, ParseCsv splits it
 * into rows, and the JSON library parses JSON. The ordered JSON type is needed because member
 * order is compared. The last test covers failed exports and what they leave on disk.
 */
#include "core/BatchListExport.h"

#include "core/BatchList.h"
#include "platform/Exceptions.h"
#include "core/RenInfo.h"
#include "metadata/metadata.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <stdexcept>

using json = nlohmann::ordered_json;

namespace {

// Names that break naive writers: separators, blanks, both quotes, line
// breaks, characters outside ASCII and a leading "=".
const QString NameSeps = QStringLiteral("/data/a;b, c|d.jpg");
const QString NameQuotes = QStringLiteral("/data/say \"hi\" 'x'.txt");
const QString NameBreaks = QStringLiteral("/data/two\r\nlines\nhere.png");
// Holds characters the encodings treat differently: U+00E9 fits Latin-1, U+20AC fits windows-1252
// but not Latin-1, and U+1F600 fits neither and takes two UTF-16 units.
const QString NameWide = QString::fromUtf8("/data/caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80.mp3");
const QString NameFormula = QStringLiteral("/data/=SUM(A1).txt");
const QString NamePlain = QStringLiteral("/data/plain.txt");

// The unique_ptr owns the item until Add has returned, so an Add that throws leaks nothing. After
// release the list owns it, and the returned pointer is merely borrowed.
TRenInfo *AddPath(TBatchList &List, const QString &Path)
{
    auto Item = std::make_unique<TRenInfo>(Path, true);
    List.Add(Item.get());
    return Item.release();
}

void FillList(TBatchList &List)
{
    // Tests rely on this order: the JSON test gives metadata to item 0, a .jpg, and the CSV round
    // trip expects the formula name and the plain name in the last two rows.
    for (const QString &N : {NameSeps, NameQuotes, NameBreaks, NameWide, NameFormula, NamePlain})
        AddPath(List, N);
}

TBatchListExportColumn TextColumn(const QString &Caption, std::function<QString(const TRenInfo &)> F)
{
    TBatchListExportColumn C;
    C.Caption = Caption;
    C.GetText = std::move(F);
    return C;
}

// Sets no GetText, since the values come from the item's metadata. CSV spreads the column over one
// field per known key; JSON nests one object under "MetaData", which is not the caption given
// here.
TBatchListExportColumn MetaColumn()
{
    TBatchListExportColumn C;
    C.Caption = QStringLiteral("Metadata");
    C.AllMetaData = true;
    return C;
}

TBatchListExportColumns PlainColumns()
{
    return {TextColumn("Full \"path\"", [](const TRenInfo &I) { return I.Filename(); }),
            TextColumn("Ext", [](const TRenInfo &I) { return I.Extension(); }),
            TextColumn("Empty", [](const TRenInfo &) { return QString(); })};
}

QByteArray ReadAll(const QString &FileName)
{
    QFile F(FileName);
    // Opened without the Text flag, so CR LF arrives as written. A failed open is reported, but
    // the caller goes on with an empty array.
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << FileName.toStdString();
    return F.readAll();
}

void WriteFile(const QString &FileName, const QByteArray &Data)
{
    QFile F(FileName);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write(Data);
}

struct TCsvField
{
    QString Text;
    bool Quoted = false;
};
using TCsvRow = QList<TCsvField>;

// A strict reader: records end with CR LF, quoted fields may hold anything,
// a quote inside a quoted field is doubled. Fails the test on malformed input.
QList<TCsvRow> ParseCsv(const QString &Text, QChar Delim, QChar Quote)
{
    QList<TCsvRow> Rows;
    TCsvRow Row;
    qsizetype I = 0;
    const qsizetype N = Text.size();
    // One pass reads one field and what follows it: a delimiter keeps Row open, CR LF closes it.
    // With ';' the record a;"b;c" gives two fields, a and b;c.
    while (I < N) {
        TCsvField F;
        if (Text.at(I) == Quote) {
            F.Quoted = true;
            ++I;
            while (true) {
                if (I >= N) {
                    ADD_FAILURE() << "unterminated quoted field";
                    return Rows;
                }
                if (Text.at(I) == Quote) {
                    // A doubled quote stands for one and the field goes on; a single one ends it.
                    // In 'it''s' the pair after t adds one ' to the text, and the quote after s
                    // closes the field.
                    if (I + 1 < N && Text.at(I + 1) == Quote) {
                        F.Text += Quote;
                        I += 2;
                        continue;
                    }
                    ++I;
                    break;
                }
                F.Text += Text.at(I++);
            }
        } else {
            while (I < N && Text.at(I) != Delim && Text.at(I) != u'\r' && Text.at(I) != u'\n') {
                if (Text.at(I) == Quote)
                    ADD_FAILURE() << "bare quote in an unquoted field";
                F.Text += Text.at(I++);
            }
        }
        Row << F;
        if (I < N && Text.at(I) == Delim) {
            ++I;
            continue;
        }
        // Also catches text left over after a closing quote, as in "a"b, and input that stops
        // right after a field, where mid gives an empty string.
        if (Text.mid(I, 2) != QLatin1String("\r\n")) {
            ADD_FAILURE() << "record does not end with CR LF at " << I;
            return Rows;
        }
        I += 2;
        Rows << Row;
        Row.clear();
    }
    // Row still holds fields here if the text ends right after a delimiter; a field that ends the
    // text has already failed above.
    EXPECT_TRUE(Row.isEmpty()) << "last record without CR LF";
    return Rows;
}

// Checks the byte-order mark of an encoding and decodes the rest.
QString DecodeExport(const QByteArray &Data, TExportEncoding Encoding)
{
    switch (Encoding) {
    case TExportEncoding::Utf8:
        EXPECT_TRUE(Data.startsWith("\xEF\xBB\xBF"));
        return QString::fromUtf8(Data.mid(3));
    case TExportEncoding::Utf8NoBom:
        EXPECT_FALSE(Data.startsWith("\xEF\xBB\xBF"));
        return QString::fromUtf8(Data);
    case TExportEncoding::Utf16LE: {
        EXPECT_TRUE(Data.startsWith("\xFF\xFE"));
        QStringDecoder D(QStringConverter::Utf16LE);
        return D.decode(Data.mid(2));
    }
    case TExportEncoding::Ansi: {
        // Looked up by name, as QStringConverter's enumeration has no entry for windows-1252.
        // Latin-1 would not do: byte 0x80 is the euro sign here but a control character there.
        QStringDecoder D("windows-1252");
        return D.decode(Data);
    }
    case TExportEncoding::Ascii:
        for (char C : Data)
            EXPECT_LT(static_cast<unsigned char>(C), 128u);
        return QString::fromLatin1(Data);
    }
    return {};
}

} // namespace

// --- encodings ----------------------------------------------------------------

TEST(BatchListExportEncoding, NamesMapBothWays)
{
    for (const QString &Name : ExportEncodingNames())
        EXPECT_EQ(ExportEncodingName(ExportEncodingFromName(Name)), Name);
    // Lookup ignores case and takes windows-1252 as another name for ANSI. An empty or unknown
    // name falls back to UTF-8 with a byte-order mark instead of failing.
    const struct
    {
        const char *Name;
        TExportEncoding Expected;
    } Cases[] = {
        {"UTF-8", TExportEncoding::Utf8},          {"utf-16", TExportEncoding::Utf16LE},
        {"ANSI", TExportEncoding::Ansi},           {"ASCII", TExportEncoding::Ascii},
        {"UTF-8 (no BOM)", TExportEncoding::Utf8NoBom}, {"windows-1252", TExportEncoding::Ansi},
        {"", TExportEncoding::Utf8},               {"EBCDIC", TExportEncoding::Utf8},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(ExportEncodingFromName(C.Name), C.Expected) << C.Name;
}

// --- TXT ----------------------------------------------------------------------

TEST(BatchListExportTxt, ExactBytesPerEncoding)
{
    QTemporaryDir Dir;
    TBatchList List;
    AddPath(List, "/d/a b.txt");
    AddPath(List, QString::fromUtf8("/d/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80.txt"));
    List.GetItem(1)->SetChecked(false);   // unmarked items are written too

    const QString Text = List.GetItem(0)->Filename() + "\r\n" + List.GetItem(1)->Filename() + "\r\n";
    // utf16() gives units in the host's byte order, so this equals UTF-16LE on a little-endian
    // machine. The size counts units of two bytes, not characters.
    const QByteArray Utf16(reinterpret_cast<const char *>(Text.utf16()), Text.size() * 2);
    // A character the encoding lacks becomes one "?" per code point, not per UTF-16 unit. For the
    // second name ANSI writes bytes E9 and 80 and then one "?"; ASCII writes three, although the
    // text has four units there.
    const struct
    {
        TExportEncoding Encoding;
        QByteArray Expected;
    } Cases[] = {
        {TExportEncoding::Utf8, "\xEF\xBB\xBF" + Text.toUtf8()},
        {TExportEncoding::Utf8NoBom, Text.toUtf8()},
        {TExportEncoding::Utf16LE, "\xFF\xFE" + Utf16},
        {TExportEncoding::Ansi, QByteArray("/d/a b.txt\r\n/d/\xE9\x80?.txt\r\n")},
        {TExportEncoding::Ascii, QByteArray("/d/a b.txt\r\n/d/???.txt\r\n")},
    };
    // The same path is written in each round, so the shorter ANSI output also has to replace the
    // longer UTF-16 file without leaving its tail behind.
    for (const auto &C : Cases) {
        const QString File = Dir.filePath("list.txt");
        ExportTxt(List, File, {C.Encoding});
        EXPECT_EQ(ReadAll(File), C.Expected) << ExportEncodingName(C.Encoding).toStdString();
    }
}

// --- CSV ----------------------------------------------------------------------

TEST(BatchListExportCsv, FieldQuotingRules)
{
    const QChar None;
    // With a quote character, a field is quoted for the delimiter, a blank, a control character or
    // the quote itself. Without one, blanks and quote-all have no effect, and double quotes step
    // in where the record would break: at the delimiter, a line break or a double quote. So say
    // "hi" becomes "say ""hi""" either way.
    const struct
    {
        QString Field;
        QChar Delim, Quote;
        bool QuoteAll;
        QString Expected;
    } Cases[] = {
        {"plain", ';', '"', false, "plain"},
        {"a b", ';', '"', false, "\"a b\""},           // a blank is quoted
        {"a\tb", ';', '"', false, "\"a\tb\""},         // so is any control character
        {"say \"hi\"", ';', '"', false, "\"say \"\"hi\"\"\""},
        {"a;b", ';', '\'', false, "'a;b'"},
        {"it's", ',', '\'', false, "'it''s'"},
        {"a,b", ';', '"', false, "a,b"},               // only the chosen delimiter counts
        {"plain", ';', '"', true, "\"plain\""},
        {"", ';', '"', true, "\"\""},
        {"=SUM(A1)", ';', '"', false, "=SUM(A1)"},      // formulas are the user's data
        {"+1", ';', '"', false, "+1"},
        {"a b", ';', None, false, "a b"},
        {"plain", ';', None, true, "plain"},
        {"a;b", ';', None, false, "\"a;b\""},           // no quote character: still not split
        {"x\ny", ';', None, false, "\"x\ny\""},
        {"say \"hi\"", ';', None, false, "\"say \"\"hi\"\"\""},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(CsvQuoteField(C.Field, C.Delim, C.Quote, C.QuoteAll), C.Expected)
            << C.Field.toStdString() << " quote-all " << C.QuoteAll;
}

struct TCsvCase
{
    const char *Label;
    QChar Delim, Quote;
    bool QuoteAll, Header;
    TExportEncoding Encoding;
    QString WideExpected;   // NameWide as the encoding can hold it
};

class BatchListExportCsvRoundTrip : public ::testing::TestWithParam<TCsvCase>
{
};

TEST_P(BatchListExportCsvRoundTrip, ReadsBackAsWritten)
{
    const TCsvCase &C = GetParam();
    QTemporaryDir Dir;
    TBatchList List;
    FillList(List);

    TBatchListExportCsvOptions O;
    O.Columns = PlainColumns();
    O.Delimiter = C.Delim;
    O.QuoteChar = C.Quote;
    O.QuoteAll = C.QuoteAll;
    O.Header = C.Header;
    O.Encoding = C.Encoding;
    const QString File = Dir.filePath("list.csv");
    ExportCsv(List, File, O);

    const QString Text = DecodeExport(ReadAll(File), C.Encoding);
    // With no quote character set, the writer still uses double quotes for fields that would break
    // the record, so the reader has to expect them.
    const QList<TCsvRow> Rows = ParseCsv(Text, C.Delim, C.Quote.isNull() ? QChar('"') : C.Quote);
    ASSERT_EQ(Rows.size(), List.Count() + (C.Header ? 1 : 0));

    QList<QStringList> Expected;
    if (C.Header)
        Expected << QStringList{"Full \"path\"", "Ext", "Empty"};
    for (const TRenInfo *I : List.Items()) {
        // The other names are pure ASCII and come back unchanged in the encodings tested.
        const QString Full = I->Filename() == NameWide ? C.WideExpected : I->Filename();
        Expected << QStringList{Full, I->Extension(), ""};
    }
    for (qsizetype R = 0; R < Rows.size(); ++R) {
        ASSERT_EQ(Rows[R].size(), 3) << "row " << R;
        for (qsizetype F = 0; F < 3; ++F) {
            EXPECT_EQ(Rows[R][F].Text, Expected[R][F]) << "row " << R << " field " << F;
            if (C.QuoteAll && !C.Quote.isNull()) {
                EXPECT_TRUE(Rows[R][F].Quoted) << "row " << R << " field " << F;
            }
        }
    }
    if (!C.QuoteAll) {
        // fields that need no quotes stay bare: ".txt" of the plain item, the formula
        const TCsvRow &Plain = Rows.last();
        EXPECT_FALSE(Plain[0].Quoted);
        EXPECT_FALSE(Plain[1].Quoted);
        // The formula name is second from the end with or without a header; a leading "=" alone
        // does not cause quoting.
        EXPECT_FALSE(Rows[Rows.size() - 2][0].Quoted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Options, BatchListExportCsvRoundTrip,
    ::testing::Values(
        TCsvCase{"semicolon_utf8", ';', '"', false, true, TExportEncoding::Utf8, NameWide},
        TCsvCase{"comma_quoteall_utf16", ',', '"', true, false, TExportEncoding::Utf16LE, NameWide},
        TCsvCase{"tab_singlequote_nobom", '\t', '\'', false, true, TExportEncoding::Utf8NoBom, NameWide},
        TCsvCase{"noquote_ansi", ';', QChar(), false, true, TExportEncoding::Ansi,
                 QString::fromUtf8("/data/caf\xC3\xA9 \xE2\x82\xAC ?.mp3")},
        TCsvCase{"noquote_quoteall_ascii", '|', QChar(), true, true, TExportEncoding::Ascii,
                 QStringLiteral("/data/caf? ? ?.mp3")}),
    [](const ::testing::TestParamInfo<TCsvCase> &I) { return std::string(I.param.Label); });

TEST(BatchListExportCsv, LoneEmptyFieldIsNotABlankLine)
{
    TBatchList List;
    AddPath(List, "/d/a.txt");
    AddPath(List, "/d/b.txt");
    TBatchListExportCsvOptions O;
    // A record of one empty field would be a blank line, which a reader may skip. It is written as
    // two double quotes instead, even when no quote character is set. The three lines are the
    // header, whose caption is empty too, and the two items.
    O.Columns = {TextColumn("", [](const TRenInfo &) { return QString(); })};
    EXPECT_EQ(ExportCsvLines(List, O), QStringList({"\"\"", "\"\"", "\"\""}));
    O.QuoteChar = QChar();
    EXPECT_EQ(ExportCsvLines(List, O), QStringList({"\"\"", "\"\"", "\"\""}));
}

TEST(BatchListExportCsv, AllMetaDataColumnSpansEveryKnownKey)
{
    TBatchList List;
    TRenInfo *Jpg = AddPath(List, "/d/one.jpg");
    TRenInfo *Txt = AddPath(List, "/d/two.txt");
    ASSERT_NE(Jpg->MetaData(), nullptr);
    ASSERT_EQ(Txt->MetaData(), nullptr);
    Jpg->MetaData()->AddValue("CsvTestMake", "Maker; Inc");
    Jpg->MetaData()->Children.AddNew<TMetaData>(10)->AddValue("CsvTestLens", "50 mm");

    TBatchListExportCsvOptions O;
    O.Columns = {TextColumn("Name", [](const TRenInfo &I) { return I.Name(); }), MetaColumn(),
                 TextColumn("Ext", [](const TRenInfo &I) { return I.Extension(); })};
    // Must be read after the AddValue calls, which make their keys known. The set is not tied to
    // this list and may hold further keys, so counts and positions below are derived from it.
    const QStringList Keys = GetKnownMetaKeys();
    ASSERT_TRUE(Keys.contains("CsvTestMake"));
    ASSERT_TRUE(Keys.contains("CsvTestLens"));

    const QStringList Lines = ExportCsvLines(List, O);
    ASSERT_EQ(Lines.size(), 3);
    // ExportCsvLines returns records without line ends, while ParseCsv insists on CR LF after the
    // last one too.
    const QString Text = Lines.join("\r\n") + "\r\n";
    const QList<TCsvRow> Rows = ParseCsv(Text, ';', '"');
    ASSERT_EQ(Rows.size(), 3);
    for (const TCsvRow &R : Rows)
        ASSERT_EQ(R.size(), Keys.size() + 2);
    EXPECT_EQ(Rows[0].first().Text, "Name");
    EXPECT_EQ(Rows[0].last().Text, "Ext");
    // The name column takes field 0, so a key's field is its index plus one: the key at index 4 is
    // read from field 5.
    const qsizetype Make = 1 + Keys.indexOf("CsvTestMake"), Lens = 1 + Keys.indexOf("CsvTestLens");
    EXPECT_EQ(Rows[0][Make].Text, "CsvTestMake");
    EXPECT_EQ(Rows[1][Make].Text, "Maker; Inc");
    EXPECT_EQ(Rows[1][Lens].Text, "50 mm");
    EXPECT_EQ(Rows[2][Make].Text, "");   // no reader: empty fields, same count
    EXPECT_EQ(Rows[2].last().Text, ".txt");
}

// --- JSON ---------------------------------------------------------------------

TEST(BatchListExportJson, ItemsWithMetaDataReadBack)
{
    QTemporaryDir Dir;
    TBatchList List;
    FillList(List);
    TRenInfo *Jpg = List.GetItem(0);
    ASSERT_NE(Jpg->MetaData(), nullptr);
    TMetaData &Main = *Jpg->MetaData();
    Main.AddValue("JsonTestMake", "Main \"quoted\"\nvalue");
    TMetaData *Exif = Main.Children.AddNew<TMetaData>(10);
    Exif->AddValue("jsontestmake", "from child");   // the main reader's value wins
    Exif->AddValue("JsonTestLens", "50 mm");
    // Lies two levels down in the first child, yet beats the value in the second child: a branch
    // is searched to its end before the next one. Keys are compared without regard to case, and
    // the winner's spelling is kept.
    Exif->Children.AddNew<TMetaData>(5)->AddValue("jsonTestAperture", "2.8");
    Main.Children.AddNew<TMetaData>(20)->AddValue("JsonTestAperture", "later child loses");

    TBatchListExportJsonOptions O;
    O.Columns = PlainColumns();
    O.Columns.insert(1, MetaColumn());
    const QString File = Dir.filePath("list.json");
    ExportJson(List, File, O);

    const QByteArray Data = ReadAll(File);
    ASSERT_TRUE(Data.startsWith("[\n  {\n    \""));   // no BOM, two blanks per level
    const json J = json::parse(Data.toStdString());
    ASSERT_TRUE(J.is_array());
    ASSERT_EQ(J.size(), size_t(List.Count()));
    for (int I = 0; I < List.Count(); ++I) {
        const json &Obj = J[size_t(I)];
        const TRenInfo *Item = List.GetItem(I);
        EXPECT_EQ(QString::fromStdString(Obj.at("Full \"path\"").get<std::string>()), Item->Filename());
        EXPECT_EQ(QString::fromStdString(Obj.at("Ext").get<std::string>()), Item->Extension());
        EXPECT_EQ(Obj.at("Empty"), "");
        // An item without a reader has no such member at all, rather than an empty object or null.
        EXPECT_EQ(Obj.contains("MetaData"), Item->MetaData() != nullptr) << Item->Filename().toStdString();
        // members in column order
        std::vector<std::string> Members;
        for (const auto &[K, V] : Obj.items())
            Members.push_back(K);
        std::vector<std::string> Want{"Full \"path\""};
        if (Item->MetaData())
            Want.push_back("MetaData");
        Want.insert(Want.end(), {"Ext", "Empty"});
        EXPECT_EQ(Members, Want);
    }

    const json &Meta = J[0].at("MetaData");
    std::vector<std::pair<std::string, std::string>> Pairs;
    for (const auto &[K, V] : Meta.items())
        Pairs.emplace_back(K, V.get<std::string>());
    // Sorted without regard to case; a plain sort would put JsonTestLens ahead of
    // jsonTestAperture, as capitals come first. Unlike CSV, the object holds the keys this item
    // has, not the known ones.
    const std::vector<std::pair<std::string, std::string>> Want{
        {"jsonTestAperture", "2.8"}, {"JsonTestLens", "50 mm"}, {"JsonTestMake", "Main \"quoted\"\nvalue"}};
    EXPECT_EQ(Pairs, Want);
}

TEST(BatchListExportJson, CompactIndentedAndEmpty)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("list.json");
    TBatchList Empty;
    for (bool Compact : {false, true}) {
        ExportJson(Empty, File, {PlainColumns(), Compact, 2});
        EXPECT_EQ(ReadAll(File), "[]");
    }

    TBatchList List;
    FillList(List);
    ExportJson(List, File, {PlainColumns(), true, 2});
    const QByteArray CompactText = ReadAll(File);
    // NameBreaks holds real line breaks, so this also shows that they are escaped inside strings.
    EXPECT_FALSE(CompactText.contains('\n'));
    EXPECT_TRUE(CompactText.startsWith("[{\"Full \\\"path\\\"\":\"/data/a;b, c|d.jpg\",\"Ext\":\".jpg\""));

    // The last number is the blanks per level: 4 indents the object by 4 and its members by 8. In
    // compact layout it has no effect.
    ExportJson(List, File, {PlainColumns(), false, 4});
    const QByteArray Indented = ReadAll(File);
    EXPECT_TRUE(Indented.startsWith("[\n    {\n        \"Full"));
    EXPECT_EQ(json::parse(Indented.toStdString()), json::parse(CompactText.toStdString()));
}

// --- files ----------------------------------------------------------------------

TEST(BatchListExportFiles, ReplacesOnSuccessKeepsOldFileOnFailure)
{
    QTemporaryDir Dir;
    const QString File = Dir.filePath("out.csv");
    WriteFile(File, "old contents");
    TBatchList List;
    FillList(List);

    TBatchListExportCsvOptions Failing;
    int Calls = 0;
    // Throws on the third call, with six items in the list, so the export fails midway rather than
    // at its start. The counter is captured by reference and has to outlive the export.
    Failing.Columns = {TextColumn("Boom", [&Calls](const TRenInfo &) -> QString {
        if (++Calls == 3)
            throw std::runtime_error("column failed");
        return "x";
    })};
    EXPECT_THROW(ExportCsv(List, File, Failing), std::runtime_error);
    EXPECT_EQ(ReadAll(File), "old contents");
    // Hidden files are listed too, so a temporary file left behind by the failed export would show
    // up.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.csv"});

    ExportTxt(List, File, {TExportEncoding::Utf8NoBom});
    EXPECT_TRUE(ReadAll(File).startsWith(NameSeps.toUtf8() + "\r\n"));

    const QString Missing = Dir.filePath("no/such/folder/out.json");
    // Caught by hand rather than with EXPECT_THROW, because the message has to name the path.
    try {
        ExportJson(List, Missing, {PlainColumns(), false, 2});
        ADD_FAILURE() << "no error for a missing folder";
    } catch (const ENimbrelException &E) {
        EXPECT_TRUE(E.Message().contains(Missing));
    }
    EXPECT_THROW(ExportTxt(List, Missing, {}), ENimbrelException);
    EXPECT_THROW(ExportCsv(List, Missing, {}), ENimbrelException);
}
