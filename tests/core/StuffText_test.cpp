// Text helpers of core/StuffText: natural comparison, path splitting, trimming, the ASCII encoder.

#include <gtest/gtest.h>

#include "core/StuffText.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

} // namespace

TEST(NaturalCompare, OrderedPairs)
{
    // each pair: first strictly before second
    const char *pairs[][2] = {
        {"file2", "file10"},
        {"file2.txt", "file10.txt"},
        {"a9b", "a10a"},
        {"File2", "file10"},         // case of the text before the number does not block the number rule
        {"x1y2", "x1y10"},
        {"12345678901234567890", "123456789012345678901"},   // 20 and 21 digits, no overflow
        {"a99999999999999999999999", "a100000000000000000000000"},
        {"a0001", "a2"},
        {"a01", "a1"},                // same value: leading zeros decide by the plain tie-break
        {"A1", "a1"},                 // same under the fold: plain comparison, capitals first
        {"abc", "abd"},
        {"ABC", "abd"},
        {"a", "a1"},                  // shorter first
        {"a b", "a1"},                // units below '0' sort before numbers
        {"a1", "ab"},                 // numbers before letters
        {"", "0"},
        {"zeta", "\u00e9clair"},      // non-ASCII by code, after ASCII letters
    };
    for (const auto &p : pairs) {
        const QString a = QString::fromUtf8(p[0]), b = QString::fromUtf8(p[1]);
        EXPECT_LT(NaturalCompare(a, b), 0) << p[0] << " < " << p[1];
        EXPECT_GT(NaturalCompare(b, a), 0) << p[1] << " > " << p[0];
    }
    EXPECT_EQ(NaturalCompare("file10", "file10"), 0);
    EXPECT_EQ(NaturalCompare("", ""), 0);
}

TEST(NaturalCompare, SortsAListLikeAFileManager)
{
    QStringList names = {"img12.jpg", "img2.jpg", "IMG1.jpg", "img1.jpg", "img010.jpg", "img.jpg", "img2a.jpg"};
    std::sort(names.begin(), names.end(), TNaturalLess());
    EXPECT_EQ(names, QStringList({"img.jpg", "IMG1.jpg", "img1.jpg", "img2.jpg", "img2a.jpg", "img010.jpg",
                                  "img12.jpg"}));
}

// Random names from a small alphabet rich in the troublesome cases (digit
// runs of any length with leading zeros, letters of both cases, separators,
// non-ASCII, surrogate pairs) must obey the ordering laws std::sort relies on.
TEST(NaturalCompare, StrictWeakOrderingOnRandomNames)
{
    std::mt19937 rng(20241218);
    const QString alphabet = QString::fromUtf8("aAbBzZ0001239._- ~\u00e9\u00c9\U0001F600");
    std::vector<QString> pieces;
    for (qsizetype i = 0; i < alphabet.size();) {
        const qsizetype w = alphabet.at(i).isHighSurrogate() ? 2 : 1;
        pieces.push_back(alphabet.mid(i, w));
        i += w;
    }
    auto randomName = [&] {
        QString s;
        const int len = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int i = 0; i < len; ++i) {
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0)
                s += QString(std::uniform_int_distribution<int>(18, 30)(rng), QLatin1Char('9'));   // long runs
            else
                s += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
        }
        return s;
    };
    std::vector<QString> names(3000);
    for (QString &n : names)
        n = randomName();

    std::uniform_int_distribution<size_t> pick(0, names.size() - 1);
    for (int k = 0; k < 20000; ++k) {
        const QString &a = names[pick(rng)], &b = names[pick(rng)], &c = names[pick(rng)];
        ASSERT_FALSE(NaturalCompare(a, a) < 0) << a.toStdString();
        ASSERT_EQ(Sign(NaturalCompare(a, b)), -Sign(NaturalCompare(b, a)))
            << a.toStdString() << " | " << b.toStdString();
        ASSERT_EQ(NaturalCompare(a, b) == 0, a == b) << a.toStdString() << " | " << b.toStdString();
        const int ab = NaturalCompare(a, b), bc = NaturalCompare(b, c);
        if (ab < 0 && bc < 0) {
            ASSERT_LT(NaturalCompare(a, c), 0) << a.toStdString() << " | " << b.toStdString() << " | " << c.toStdString();
        }
    }
    // transitivity on sorted neighbours, where random triples rarely land
    std::sort(names.begin(), names.end(), TNaturalLess());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), TNaturalLess()));
    for (size_t i = 0; i + 2 < names.size(); ++i)
        ASSERT_LE(NaturalCompare(names[i], names[i + 2]), 0) << names[i].toStdString();
    // every later name is not before an earlier one
    for (int k = 0; k < 20000; ++k) {
        size_t i = pick(rng), j = pick(rng);
        if (i > j)
            std::swap(i, j);
        ASSERT_LE(NaturalCompare(names[i], names[j]), 0);
    }
}

TEST(StuffTextHelpers, PathSplittingTrimmingAndAscii)
{
    const struct
    {
        const char *Path, *Name, *Folder;
    } paths[] = {
        {"/a/b/c.txt", "c.txt", "/a/b/"}, {"c.txt", "c.txt", ""}, {"/a/", "", "/a/"}, {"/", "", "/"}, {"", "", ""},
    };
    for (const auto &p : paths) {
        EXPECT_EQ(ExtractFileName(QString::fromUtf8(p.Path)), QString::fromUtf8(p.Name)) << p.Path;
        EXPECT_EQ(ExtractFilePath(QString::fromUtf8(p.Path)), QString::fromUtf8(p.Folder)) << p.Path;
    }

    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral("\t \x01word x\x7F\u0085 \n")), QStringLiteral("word x"));
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral(" \x1F ")), QString());
    EXPECT_EQ(TrimBlanksAndControls(QStringLiteral("\u00A0a")), QStringLiteral("\u00A0a")); // no-break space stays

    // One '?' a character, a surrogate pair included; a lone surrogate is one too.
    EXPECT_EQ(EncodeAscii(QStringLiteral("a\u00E9\U0001F600b")), QByteArray("a??b"));
    EXPECT_EQ(EncodeAscii(QString(QChar(0xD83D)) + u'x'), QByteArray("?x"));
    EXPECT_EQ(EncodeAscii(QStringLiteral("plain\r\n")), QByteArray("plain\r\n"));
}
