// The CSV reader: splitting, quoting, line breaks in fields, encodings, the
// caps on untrusted input, reading files, and the item-data assignment.

#include "core/BatchList.h"
#include "core/CsvReader.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the global
// namespace beside QString and not in the unnamed one below.
inline void PrintTo(const QString &Text, std::ostream *Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace {

using Rows = QList<QStringList>;

// Brackets make empty fields and blanks visible in a failure message: the rows {"a", ""} and {"b"}
// become [<a><>][<b>].
std::string Show(const Rows &R)
{
    std::string Out;
    for (const QStringList &Row : R) {
        Out += "[";
        for (const QString &F : Row)
            Out += "<" + F.toStdString() + ">";
        Out += "]";
    }
    return Out;
}

struct TSplitCase
{
    const char *Name;
    QString Text;
    QChar Delimiter;
    QChar Quote;
    Rows Expected;
};

TEST(CsvReader, SplitsRowsAndFields)
{
    // None is a default-constructed QChar, the null character. As the quote character it turns
    // quoting off, so "a;b" in quotes splits into two fields that keep their quote marks.
    const QChar Semi(u';'), Comma(u','), Tab(u'\t'), Dq(u'"'), Sq(u'\''), None;
    // An empty line gives no row, but a line holding only the delimiter gives one row of two empty
    // fields. A quote opens a quoted field only at the field's start: ab"c stays as it is, while
    // "ab"c loses its quotes and becomes abc.
    const TSplitCase Cases[] = {
        {"two plain names", "a.txt;b.txt", Semi, Dq, {{"a.txt", "b.txt"}}},
        {"comma", "a,b\nc,d", Comma, Dq, {{"a", "b"}, {"c", "d"}}},
        {"tab", "a\tb c\t", Tab, Dq, {{"a", "b c", ""}}},
        {"blanks belong to fields", " a ; b ", Semi, Dq, {{" a ", " b "}}},
        {"trailing delimiter gives an empty field", "a;b;", Semi, Dq, {{"a", "b", ""}}},
        {"lone delimiter gives two empty fields", ";", Semi, Dq, {{"", ""}}},
        {"empty lines give no rows", "\n\na\r\n\r\nb\r\r", Semi, Dq, {{"a"}, {"b"}}},
        {"CR, LF and CR LF end lines", "a\rb\nc\r\nd", Semi, Dq, {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"quoted delimiter stays one field", "\"x;y\";z", Semi, Dq, {{"x;y", "z"}}},
        {"doubled quote is one quote", "\"say \"\"hi\"\"\";2", Semi, Dq, {{"say \"hi\"", "2"}}},
        {"line break inside quotes", "\"one\ntwo\";3\r\n4;\"a\r\nb\"", Semi, Dq, {{"one\ntwo", "3"}, {"4", "a\r\nb"}}},
        {"quote inside an unquoted field is text", "ab\"c;d", Semi, Dq, {{"ab\"c", "d"}}},
        {"text after a closing quote is kept", "\"ab\"c;d", Semi, Dq, {{"abc", "d"}}},
        {"empty quoted field", "\"\";x", Semi, Dq, {{"", "x"}}},
        {"single quote as quote character", "'a;b';c", Semi, Sq, {{"a;b", "c"}}},
        {"no quote character", "\"a;b\"", Semi, None, {{"\"a", "b\""}}},
        {"unicode", "Ärger.txt;日本.txt", Semi, Dq, {{"Ärger.txt", "日本.txt"}}},
    };
    for (const TSplitCase &C : Cases) {
        TCsvOptions O;
        O.Delimiter = C.Delimiter;
        O.Quote = C.Quote;
        const TCsvResult R = ParseCsv(C.Text, O);
        EXPECT_TRUE(R.Ok()) << C.Name << ": " << R.Error.toStdString();
        EXPECT_EQ(R.Rows, C.Expected) << C.Name << ": " << Show(R.Rows);
    }
}

TEST(CsvReader, BadInputEndsWithAnErrorAndKeepsEarlierRows)
{
    // Kept lists the complete rows before the fault; the row in which the fault occurs is left
    // out. Error is compared in full.
    struct TCase
    {
        const char *Name;
        QString Text;
        TCsvLimits Limits;
        Rows Kept;
        QString Error;
    };
    // Lowering the cap to two rows lets a text of four short lines reach it.
    TCsvLimits TwoRows;
    TwoRows.MaxRows = 2;
    // 2048 fields need 2047 delimiters. One more delimiter at the end adds an empty field number
    // 2049, which is enough to go over the limit.
    const QString Wide2048 = QStringList(2048, QStringLiteral("x")).join(u';');
    const QString Wide2049 = QStringList(2049, QStringLiteral("x")).join(u';');
    const TCase Cases[] = {
        {"quote never closes", "a;b\n\"open;c\nd;e\n", {}, {{"a", "b"}}, "Line 2: a quoted field is never closed."},
        {"2049 fields", "a\n" + Wide2049 + "\nb", {}, {{"a"}}, "Too many columns: 2049. Maximum is 2048"},
        {"2049 fields by a trailing delimiter", Wide2048 + ";", {}, {}, "Too many columns: 2049. Maximum is 2048"},
        {"row cap", "1\n2\n3\n4", TwoRows, {{"1"}, {"2"}},
            "The file has more than 2 rows; only the first 2 were read."},
    };
    for (const TCase &C : Cases) {
        TCsvOptions O;
        O.Limits = C.Limits;
        const TCsvResult R = ParseCsv(C.Text, O);
        EXPECT_EQ(R.Error, C.Error) << C.Name;
        EXPECT_EQ(R.Rows, C.Kept) << C.Name << ": " << Show(R.Rows);
    }
    // Exactly 2048 fields are accepted.
    const TCsvResult R = ParseCsv(Wide2048, TCsvOptions());
    EXPECT_TRUE(R.Ok());
    ASSERT_EQ(R.Rows.size(), 1);
    // The text is joined with semicolons and parsed with default options, so this count also
    // depends on the semicolon being the default delimiter.
    EXPECT_EQ(R.Rows.first().size(), 2048);
}

TEST(CsvReader, DecodesEachEncodingOrSaysWhyNot)
{
    // Only one of the last two fields applies: an empty ErrorStart means that decoding has to
    // succeed and Text is compared.
    struct TCase
    {
        const char *Name;
        QByteArray Data;
        TCsvEncoding Encoding;
        QString Text;  // expected text when Ok
        QString ErrorStart;  // else the start of the error
    };
    // Data with NUL bytes needs an explicit length, since the plain constructor stops at the first
    // NUL. Some literals are split because a hex escape takes in every hex digit that follows: the
    // "a" after \xBF would become part of it. Byte positions count from 0 and name the start of
    // the bad sequence, so "a\xE2\x82" fails at byte 1.
    const TCase Cases[] = {
        {"utf-8", "\xC3\x84;b", TCsvEncoding::Utf8, "Ä;b", {}},
        {"utf-8 mark skipped",
            "\xEF\xBB\xBF"
            "a;b",
            TCsvEncoding::Utf8, "a;b", {}},
        {"utf-8 invalid byte", "ab\xE9;c", TCsvEncoding::Utf8, {}, "The file is not valid UTF-8 text (byte 2)."},
        {"utf-8 overlong", "\xC0\xAF", TCsvEncoding::Utf8, {}, "The file is not valid UTF-8 text (byte 0)."},
        {"utf-8 cut at the end", "a\xE2\x82", TCsvEncoding::Utf8, {}, "The file is not valid UTF-8 text (byte 1)."},
        {"utf-8 surrogate", "\xED\xA0\x80", TCsvEncoding::Utf8, {}, "The file is not valid UTF-8 text (byte 0)."},
        {"utf-16 read as utf-8",
            QByteArray("\xFF\xFE"
                       "a\0;\0",
                6),
            TCsvEncoding::Utf8, {}, "The file is not valid UTF-8 text (byte 0)."},
        {"utf-16 le",
            QByteArray("\xFF\xFE"
                       "a\0;\0\xC4\0",
                8),
            TCsvEncoding::Utf16LE, "a;Ä", {}},
        {"utf-16 without mark", QByteArray("x\0", 2), TCsvEncoding::Utf16LE, "x", {}},
        {"utf-16 odd length", QByteArray("x\0y", 3), TCsvEncoding::Utf16LE, {},
            "The file is not UTF-16 text: its length is odd."},
        {"utf-16 lone surrogate", QByteArray("\x00\xD8x\0", 4), TCsvEncoding::Utf16LE, {},
            "The file is not valid UTF-16 text (byte 0)."},
        {"ansi", "\xC4\x80;\x9F", TCsvEncoding::Ansi, QString::fromUtf8("Ä€;Ÿ"), {}},
        {"ascii", "a;b", TCsvEncoding::Ascii, "a;b", {}},
        {"ascii with a high byte", "a;\xC4", TCsvEncoding::Ascii, {}, "The file is not ASCII text (byte 2)."},
        {"8-bit text with NUL", QByteArray("a\0b", 3), TCsvEncoding::Ansi, {}, "The file holds NUL characters"},
    };
    for (const TCase &C : Cases) {
        QString Text, Error;
        const bool Ok = DecodeCsvText(C.Data, C.Encoding, Text, Error);
        EXPECT_EQ(Ok, C.ErrorStart.isEmpty()) << C.Name << ": " << Error.toStdString();
        if (Ok)
            EXPECT_EQ(Text, C.Text) << C.Name;
        else
            EXPECT_TRUE(Error.startsWith(C.ErrorStart)) << C.Name << ": " << Error.toStdString();
    }
}

class CsvFile : public ::testing::Test
{
protected:
    // The file is closed when F goes out of scope, so its data is on disk by the time the caller
    // has the path. EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void.
    QString Write(const QString &Name, const QByteArray &Data)
    {
        const QString Path = Dir.filePath(Name);
        QFile F(Path);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Data);
        return Path;
    }
    QTemporaryDir Dir;
};

TEST_F(CsvFile, ReadsAFileAndRefusesWhatIsNotOne)
{
    TCsvOptions O;
    O.Encoding = TCsvEncoding::Utf16LE;
    // The length is 22: two bytes of mark and ten characters of two bytes each. The CR LF ends the
    // first row, while the LF between quotes stays in the field.
    const QString Utf16 = Write("u16.csv",
        QByteArray("\xFF\xFE"
                   "a\0;\0b\0\r\0\n\0\"\0c\0\n\0d\0\"\0",
            22));
    TCsvResult R = ReadCsvFile(Utf16, O);
    EXPECT_TRUE(R.Ok()) << R.Error.toStdString();
    EXPECT_EQ(R.Rows, (Rows {{"a", "b"}, {"c\nd"}}));

    // A missing file is an empty preview, not an error.
    R = ReadCsvFile(Dir.filePath("missing.csv"), TCsvOptions());
    EXPECT_TRUE(R.Ok());
    EXPECT_TRUE(R.Rows.isEmpty());

    // A folder and a named pipe are refused without blocking.
    EXPECT_TRUE(ReadCsvFile(Dir.path(), TCsvOptions()).Error.endsWith("is not a regular file."));
    // Opening a pipe for reading normally blocks until a writer appears, and none does here, so a
    // reader that simply opened it would hang the test.
    const QString Fifo = Dir.filePath("pipe.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    EXPECT_TRUE(ReadCsvFile(Fifo, TCsvOptions()).Error.endsWith("is not a regular file."));

    // The size cap is checked before reading.
    TCsvOptions Small;
    Small.Limits.MaxFileBytes = 1024 * 1024;
    // One byte over the cap. The message gives whole MiB, so 1048577 bytes and the cap of 1048576
    // both show as 1 MiB.
    const QString Big = Write("big.csv", QByteArray(1024 * 1024 + 1, 'a'));
    R = ReadCsvFile(Big, Small);
    EXPECT_EQ(R.Error, "The file is too large (1 MiB); at most 1 MiB can be imported.");
    EXPECT_TRUE(R.Rows.isEmpty());

    // A decoding error comes back as the error.
    R = ReadCsvFile(Write("latin.csv", "caf\xE9;x"), TCsvOptions());
    EXPECT_TRUE(R.Error.startsWith("The file is not valid UTF-8 text (byte 3)."));
}

TEST(CsvReader, RowsBecomeItemDataByPosition)
{
    // The files behind these paths are not created by the test; only the item data is looked at.
    TBatchList List;
    for (int I = 0; I < 3; ++I)
        List.Add(new TRenInfo(QStringLiteral("/tmp/nimbrel-csv/f%1.txt").arg(I), true));
    List.GetItem(2)->FCsvValues = {"kept"};

    // Fewer rows than items: the last item keeps its values.
    EXPECT_EQ(AssignCsvValues({{"a", "1"}, {"b"}}, List), 2);
    // AssignCsvValues returns how many items got a row, here the smaller of two rows and three
    // items. GetCsvValue counts columns from 1.
    EXPECT_EQ(List.GetItem(0)->GetCsvValue(1), "a");
    EXPECT_EQ(List.GetItem(0)->GetCsvValue(2), "1");
    EXPECT_EQ(List.GetItem(1)->GetCsvValue(1), "b");
    EXPECT_EQ(List.GetItem(1)->GetCsvValue(2), "");  // a missing column is empty
    EXPECT_EQ(List.GetItem(2)->GetCsvValue(1), "kept");

    // More rows than items: the extra rows are ignored, old values replaced whole.
    EXPECT_EQ(AssignCsvValues({{"x"}, {"y"}, {"z"}, {"w"}}, List), 3);
    // Item 0 held "a" and "1" and now holds only "x", so a shorter row leaves no old column
    // behind.
    EXPECT_EQ(List.GetItem(0)->FCsvValues, QStringList {"x"});
    EXPECT_EQ(List.GetItem(2)->FCsvValues, QStringList {"z"});
}

}  // namespace
