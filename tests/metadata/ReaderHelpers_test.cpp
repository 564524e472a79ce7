// Covers metadata/ReaderHelpers and ByteReader.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/MetaFixtures.h"
#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

TByteReader bytes(const char *hex)
{
    return TByteReader::FromBytes(QByteArray::fromHex(hex));
}

} // namespace

TEST(ByteReader, NumbersInBothByteOrders)
{
    // Each read moves on, so the second number starts at byte 03 and gives 0x0403 in little-endian
    // order. The same holds for the two 32-bit reads.
    TByteReader r = bytes("0102030405060708");
    EXPECT_EQ(r.ReadU16BE(), 0x0102);
    EXPECT_EQ(r.ReadU16LE(), 0x0403);
    r.Seek(0);
    EXPECT_EQ(r.ReadU32BE(), 0x01020304u);
    EXPECT_EQ(r.ReadU32LE(), 0x08070605u);
    r.Seek(0);
    EXPECT_EQ(r.ReadU64BE(), 0x0102030405060708ull);
    r.Seek(0);
    EXPECT_EQ(r.ReadU64LE(), 0x0807060504030201ull);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, RunningOutOfDataThrowsAndKeepsThePosition)
{
    // One byte is left at position 2. The failed reads of two and four bytes must not use it up,
    // so ReadU8 still gets 3.
    TByteReader r = bytes("010203");
    r.Seek(2);
    EXPECT_THROW(r.ReadU16BE(), EMetaReadError);
    EXPECT_EQ(r.Position(), 2);
    EXPECT_THROW(r.ReadU32LE(), EMetaReadError);
    char buf[4];
    EXPECT_THROW(r.ReadExact(buf, 2), EMetaReadError);
    EXPECT_EQ(r.ReadU8(), 3);
    EXPECT_THROW(r.ReadU8(), EMetaReadError);

    EXPECT_THROW(r.Seek(4), EMetaReadError);
    EXPECT_THROW(r.Seek(-1), EMetaReadError);
    // The position just past the last byte is valid; only going beyond it throws.
    EXPECT_NO_THROW(r.Seek(3));
    EXPECT_THROW(r.Skip(1), EMetaReadError);
    // At position 3, adding INT64_MAX would overflow, so the bounds check cannot rest on the plain
    // sum.
    EXPECT_THROW(r.Skip(INT64_MAX), EMetaReadError);
    EXPECT_THROW(r.Skip(INT64_MIN), EMetaReadError);
    EXPECT_THROW(r.SubView(1), EMetaReadError);
    EXPECT_THROW(r.SubView(-1), EMetaReadError);
}

TEST(ByteReader, ShortReadsTakeWhatIsThere)
{
    TByteReader r = bytes("414243");
    r.Seek(1);
    // A claimed size far beyond the data allocates only what remains.
    EXPECT_EQ(r.ReadBytes(INT64_MAX), "BC");
    EXPECT_EQ(r.ReadBytes(10), "");
    r.Seek(0);
    char buf[8];
    EXPECT_EQ(r.Read(buf, 8), 3);
    // A negative count reads nothing instead of being taken for a huge size.
    EXPECT_EQ(r.Read(buf, -5), 0);
}

TEST(ByteReader, SubViewsCountFromTheBlockStart)
{
    TByteReader r = bytes("00112233445566");
    r.Seek(2);
    // Taking a block moves the parent past it, from 2 to 5, while the block counts from 0 and has
    // its own end.
    TByteReader block = r.SubView(3);
    EXPECT_EQ(r.Position(), 5);
    EXPECT_EQ(block.Size(), 3);
    EXPECT_EQ(block.Position(), 0);
    EXPECT_EQ(block.ReadU16BE(), 0x2233);
    EXPECT_THROW(block.ReadU16BE(), EMetaReadError);  // does not read into the parent's bytes
    // Two of the block's three bytes are read and the failed read took none, so one remains.
    // SubViewAvailable cuts the request to that, where SubView would throw.
    TByteReader inner = block.SubViewAvailable(10);
    EXPECT_EQ(inner.Size(), 1);
    EXPECT_EQ(inner.ReadU8(), 0x44);

    TByteReader tail = r.SubViewAvailable(100);
    EXPECT_EQ(tail.Size(), 2);
    EXPECT_TRUE(r.AtEnd());
}

TEST(ByteReader, FileBackedReaderAcrossItsBuffer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    QByteArray data(200000, '\0');
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    ASSERT_TRUE(metafix::WriteFileBytes(path, data));

    TByteReader r = TByteReader::FromFile(path);
    EXPECT_TRUE(r.IsFile());
    EXPECT_EQ(r.Size(), data.size());
    r.Seek(65535);  // a number that straddles the first buffer's end
    // The step through uint8_t stops sign extension: where char is signed, a byte such as 0xFF
    // would otherwise fill the upper 24 bits as well.
    const auto b = [&](int i) { return std::uint32_t(std::uint8_t(data[i])); };
    EXPECT_EQ(r.ReadU32BE(), (b(65535) << 24) | (b(65536) << 16) | (b(65537) << 8) | b(65538));
    r.Seek(1000);
    EXPECT_EQ(r.ReadBytes(150000), data.mid(1000, 150000));
    r.Seek(199990);
    TByteReader block = r.SubView(10);
    EXPECT_EQ(block.ReadBytes(10), data.mid(199990, 10));
    // SubView(10) from 199990 has already taken the parent to its end at 200000.
    EXPECT_THROW(r.ReadU8(), EMetaReadError);

    EXPECT_THROW(TByteReader::FromFile(dir.filePath("missing")), EMetaDataError);
}

TEST(ByteReader, FileBackedReaderReadsAsTheBytesDo)
{
    // Reads of every size, back and forth, across windows that start small
    // and grow: the file gives what the same bytes in memory give.
    QTemporaryDir dir;
    const QString path = dir.filePath("data.bin");
    QByteArray data(300000, '\0');
    // i * 131 alone repeats every 256 bytes, so a window that is off by a multiple of 256 would go
    // unnoticed. The second term changes the pattern every 512 bytes.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 131) ^ (i >> 9));
    ASSERT_TRUE(metafix::WriteFileBytes(path, data));

    TByteReader file = TByteReader::FromFile(path);
    TByteReader memory = TByteReader::FromBytes(data);
    // The seed is fixed, so each run takes the same steps and a failing step number can be
    // reproduced.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t Range) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after very few steps, so they are dropped before
        // the remainder is taken.
        return (seed >> 8) % Range;
    };
    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        // Values 4 to 7 all read a 32-bit number, so about half the steps are small reads. Near
        // the end, with fewer than four bytes left, such a step does nothing.
        const std::uint32_t what = next(8);
        if (what == 0) {
            const std::int64_t to = next(std::uint32_t(data.size()));
            file.Seek(to);
            memory.Seek(to);
        } else if (what == 1) {
            const std::int64_t n = next(70000);
            ASSERT_EQ(file.ReadBytes(n), memory.ReadBytes(n));
        } else if (what == 2) {
            const std::int64_t n = next(20000);
            ASSERT_EQ(file.Peek(n).toByteArray(), memory.Peek(n).toByteArray());
        } else if (what == 3) {
            const std::int64_t n = next(30000);
            TByteReader a = file.SubViewAvailable(n);
            TByteReader b = memory.SubViewAvailable(n);
            ASSERT_EQ(a.ReadBytes(a.Size()), b.ReadBytes(b.Size()));
        } else if (file.Remaining() >= 4) {
            ASSERT_EQ(file.ReadU32BE(), memory.ReadU32BE());
        }
        // Comparing the positions after each step shows a drift where it starts, not at some later
        // read.
        ASSERT_EQ(file.Position(), memory.Position());
    }
}

TEST(ByteReader, BlocksAboveTheCapAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("sparse.bin");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is 16 bytes longer than the cap, so a request for one byte more than the cap fails
    // because of the cap and not for lack of data.
    ASSERT_TRUE(f.resize(TByteReader::MaxBlockSize + 16));  // sparse: costs no disk
    f.close();

    TByteReader r = TByteReader::FromFile(path);
    EXPECT_THROW(r.SubView(TByteReader::MaxBlockSize + 1), EMetaReadError);
    EXPECT_THROW(r.ReadBytes(TByteReader::MaxBlockSize + 1), EMetaReadError);
    EXPECT_EQ(r.Position(), 0);
    // The cap limits one block, not the position: numbers beyond it are still read, and the
    // extended file reads as zeros.
    r.Seek(r.Size() - 4);
    EXPECT_EQ(r.ReadU32LE(), 0u);
}

TEST(ReaderHelpers, Utf16WithByteOrderMark)
{
    struct Case { const char *hex; qint64 count; QString text; qint64 endPos; };
    // The count is in bytes and includes the mark: in the first case 10 is the mark plus four
    // letters, and the final 5a00 stays unread. Without a mark the text is read as little-endian.
    // A single leftover byte becomes the replacement character.
    const Case cases[] = {
        {"fffe41004200430044005a00", 10, "ABCD", 10},
        {"4100420043004400", 8, "ABCD", 8},
        {"feff004100420043", 8, "ABC", 8},
        {"feff00e9", 4, QString::fromUtf8("é"), 4},
        {"fffe4100", 10, "A", 4},   // the text runs past the end
        {"41", 1, QString(QChar::ReplacementCharacter), 1},
    };
    for (const Case &c : cases) {
        TByteReader r = bytes(c.hex);
        EXPECT_EQ(ReadUTF16WithBOM(r, c.count), c.text) << c.hex;
        EXPECT_EQ(r.Position(), c.endPos) << c.hex;
    }
}

TEST(ReaderHelpers, ZeroTerminatedTexts)
{
    TByteReader r = bytes("414200430044");
    EXPECT_EQ(ReadZStringAscii(r), "AB");
    EXPECT_EQ(r.Position(), 3);
    EXPECT_EQ(ReadZStringUTF8(r), "C");
    EXPECT_EQ(ReadZStringUTF8(r), "D");  // runs to the end without a terminator
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(ReadZStringUTF8(r), "");

    // An empty text still uses up its terminator; otherwise a run of texts would stop moving here.
    TByteReader empty = bytes("0043");
    EXPECT_EQ(ReadZStringUTF8(empty), "");
    EXPECT_EQ(empty.Position(), 1);

    TByteReader utf8 = bytes("c3a9e282ac00ff");
    EXPECT_EQ(ReadZStringUTF8(utf8), QString::fromUtf8("é€"));
    // The byte ff is not ASCII and comes back as a question mark.
    EXPECT_EQ(ReadZStringAscii(utf8), "?");

    // A long text without a terminator (past the scan's chunk size).
    TByteReader big = TByteReader::FromBytes(QByteArray(100000, 'x') + QByteArray(1, '\0') + "y");
    EXPECT_EQ(ReadZStringAscii(big).size(), 100000);
    // The position is one past the terminator, with only the y left.
    EXPECT_EQ(big.Position(), 100001);
}

TEST(ReaderHelpers, SkipMovesWithinTheStream)
{
    // Unlike TByteReader::Skip, which throws, StreamSkip stops at either end of the data and
    // accepts negative steps.
    TByteReader r = bytes("0001020304");
    StreamSkip(r, 0);
    EXPECT_EQ(r.Position(), 0);
    StreamSkip(r, 3);
    EXPECT_EQ(r.Position(), 3);
    StreamSkip(r, -2);
    EXPECT_EQ(r.Position(), 1);
    StreamSkip(r, INT64_MAX);
    EXPECT_TRUE(StreamAtEnd(r));
    StreamSkip(r, INT64_MIN);
    EXPECT_EQ(r.Position(), 0);
}

TEST(ReaderHelpers, FixedCountTexts)
{
    TByteReader r = bytes("41424344");
    EXPECT_EQ(ReadRawString(r, 2), "AB");
    // Counts are bytes, not characters: two bytes, 43 44, make the one unit 0x4443. The big-endian
    // read below turns four bytes into two units.
    EXPECT_EQ(ReadUTF16LEString(r, 2), QString(QChar(0x4443)));
    r.Seek(0);
    EXPECT_EQ(ReadUTF16BEString(r, 4), QString(QChar(0x4142)) + QChar(0x4344));
    r.Seek(2);
    EXPECT_EQ(ReadAsciiString(r, 100), "CD");
    EXPECT_TRUE(r.AtEnd());

    TByteReader mac = bytes("8ea5");
    EXPECT_EQ(ReadMacRomanString(mac, 2), QString::fromUtf8("é•"));
}

TEST(ReaderHelpers, SystemCodePage)
{
    // The read below asks for 10 bytes, more than each case holds, so it also shows that the count
    // is cut to the data. In cp932 two bytes make one character, and a name that is not known
    // still turns e9 into é.
    const struct { const char *cp; const char *hex; const char *utf8; } cases[] = {
        {"cp1252", "80", "€"},
        {"cp1251", "c0e1", "Аб"},
        {"iso88592", "b1", "ą"},
        {"koi8r", "c1", "а"},
        {"macintosh", "8e", "é"},
        {"cp932", "82a0", "あ"},
        {"unlisted", "e9", "é"},
        {"", "80", "\xc2\x80"},
    };
    for (const auto &c : cases) {
        SetSysCodePage(QString::fromLatin1(c.cp));
        TByteReader r = bytes(c.hex);
        EXPECT_EQ(ReadSysCPString(r, 10), QString::fromUtf8(c.utf8)) << c.cp;
    }
    // SetSysCodePage acts beyond this test, so the test ends with ReaderHelpersInit, as the
    // launcher's decoding test does, instead of leaving the last case's page set.
    ReaderHelpersInit();
}

TEST(ReaderHelpers, CodePageOfTheLocaleLanguage)
{
    // The language alone is not enough for Chinese: zh_CN and zh_TW need different pages. The
    // locale C names no language and gets cp1252.
    const std::pair<const char *, const char *> cases[] = {
        {"en_US", "cp1252"}, {"de_DE", "cp1252"}, {"ru_RU", "cp1251"}, {"uk_UA", "cp1251"},
        {"pl_PL", "cp1250"}, {"el_GR", "cp1253"}, {"tr_TR", "cp1254"}, {"ja_JP", "cp932"},
        {"zh_CN", "cp936"},  {"zh_TW", "cp950"},  {"ko_KR", "cp949"},  {"C", "cp1252"},
    };
    for (const auto &[locale, cp] : cases)
        EXPECT_EQ(SysCodePageForLocale(QString::fromLatin1(locale)), QString::fromLatin1(cp)) << locale;
}
