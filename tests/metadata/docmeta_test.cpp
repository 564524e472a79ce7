// Document, font and executable readers: covers metadata/odfmeta, ooxmlmeta, otfmeta and exemeta.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <zip.h>

#include <utility>
#include <vector>

#include "metadata/ByteReader.h"
#include "metadata/exemeta.h"
#include "metadata/odfmeta.h"
#include "metadata/ooxmlmeta.h"
#include "metadata/otfmeta.h"
#include "support/MetaFixtures.h"

using metafix::BE16;
using metafix::BE32;
using metafix::LE16;
using metafix::LE32;

namespace {

using Entries = std::vector<std::pair<const char *, QByteArray>>;

// Writes a ZIP archive with libzip; the entries are deflated.
bool writeZip(const QString &path, const Entries &entries)
{
    int error = 0;
    // ZIP_TRUNCATE drops whatever a file of that name held before, so the archive contains just
    // the given entries.
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return false;
    // With 0 as its last argument zip_source_buffer neither copies nor frees the bytes, and libzip
    // reads them only in zip_close. This vector holds a share of each buffer until then.
    std::vector<QByteArray> keep;
    keep.reserve(entries.size());
    for (const auto &[name, bytes] : entries) {
        keep.push_back(bytes);
        zip_source_t *src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0) {
            // A source belongs to the archive only once zip_file_add has succeeded, so after a
            // failure it has to be freed here. zip_source_free accepts the null of a failed
            // zip_source_buffer. zip_discard then drops the archive without writing it.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // Compression and writing happen here, so a full disk or an unwritable path can show up only
    // in this result.
    return zip_close(z) == 0;
}

// The error text of a load that failed, else empty.
template <class Reader> QString load(Reader &meta, const QString &path)
{
    // Only EMetaDataError becomes text. Another kind of exception passes through to GoogleTest,
    // which fails the running test.
    try {
        meta.LoadFromFile(path);
    } catch (const EMetaDataError &e) {
        return e.Message();
    }
    return {};
}

// The subject holds only blanks and is expected to read as empty text, while the other elements
// give their text as it stands.
const QByteArray kCore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
    "  <dc:title>Report</dc:title>\n  <dc:subject>  </dc:subject>\n"
    "  <cp:lastModifiedBy>Ann</cp:lastModifiedBy>\n  <cp:revision>4</cp:revision>\n"
    "  <dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-01T10:20:30Z</dcterms:created>\n"
    "</cp:coreProperties>";
// HeadingPairs has no text of its own, only nested elements. Their texts "Title" and "1" are
// expected joined, as "Title1".
const QByteArray kApp =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<Template>Normal.dotm</Template><Pages>3</Pages><Words>120</Words><Application>Writer 9</Application>"
    "<HeadingPairs><vt:vector size=\"2\" baseType=\"variant\"><vt:variant><vt:lpstr>Title</vt:lpstr></vt:variant>"
    "<vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs></Properties>";
// For custom properties the key comes from the name attribute and the value from the nested
// element. The third property has no name and so offers no key to store it under.
const QByteArray kCustom =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\" "
    "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\">"
    "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"2\" name=\"Client\"><vt:lpwstr>Acme</vt:lpwstr></property>"
    "<property fmtid=\"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}\" pid=\"3\" name=\"due-date\"><vt:filetime>2024-05-01T00:00:00Z</vt:filetime></property>"
    "<property pid=\"4\"><vt:lpwstr>no name</vt:lpwstr></property>"
    "</Properties>";

} // namespace

// GoogleTest makes a new fixture for each test, so each has its own directory, which QTemporaryDir
// removes together with the archives when the test ends.
class DocPackage : public ::testing::Test {
protected:
    // EXPECT_TRUE is used because the ASSERT macros return without a value and so don't compile in
    // a function that returns one. After a failed write the path is still returned, and the load
    // that follows reports its own error.
    QString zipOf(const char *name, const Entries &entries)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(writeZip(path, entries));
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(DocPackage, OfficePropertiesCoreExtendedAndCustom)
{
    const QString path = zipOf("report.docx", {{"[Content_Types].xml", "<Types/>"},
                                               {"word/document.xml", "<w:document/>"},
                                               {"docProps/core.xml", kCore},
                                               {"docProps/app.xml", kApp},
                                               {"docProps/custom.xml", kCustom}});
    TOOXmlMeta meta;
    // ASSERT stops the test here on a failed load, which would otherwise fail nearly every row
    // below as well.
    ASSERT_EQ(load(meta, path), QString());
    // An empty expected value can't tell a missing key from one stored with empty text. The last
    // row makes sure that the custom name "due-date" keeps its spelling and isn't turned into
    // "DueDate".
    const struct {
        const char *key, *value;
    } expected[] = {
        {"Title", "Report"},         {"LastModifiedBy", "Ann"},  {"Revision", "4"},
        {"Created", "2024-03-01T10:20:30Z"}, {"Subject", ""},    {"Template", "Normal.dotm"},
        {"Pages", "3"},              {"Words", "120"},           {"Application", "Writer 9"},
        {"HeadingPairs", "Title1"},  {"Client", "Acme"},         {"due-date", "2024-05-01T00:00:00Z"},
        {"DueDate", ""},
    };
    for (const auto &e : expected)
        EXPECT_EQ(meta.GetValue(e.key), e.value) << e.key;
}

TEST_F(DocPackage, OfficePackageWithoutPropertyPartsStoresNothing)
{
    // Without any docProps part the load must still succeed, so for this reader missing properties
    // are no error. The OpenDocument reader is held to the opposite rule for a package without
    // meta.xml.
    TOOXmlMeta meta;
    EXPECT_EQ(load(meta, zipOf("bare.xlsx", {{"xl/workbook.xml", "<workbook/>"}})), QString());
    EXPECT_TRUE(meta.Values.IsEmpty());
}

TEST_F(DocPackage, OpenDocumentMeta)
{
    // The sample covers the sources of a value: element text, a repeated element, an element with
    // only attributes, and a user-defined entry whose name sits in an attribute.
    const QByteArray metaXml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
        "office:version=\"1.3\">\n <office:meta>\n"
        "  <meta:generator>Office/7.5</meta:generator>\n  <dc:title>Plan</dc:title>\n"
        "  <meta:initial-creator>Bo</meta:initial-creator>\n"
        "  <meta:keyword>first</meta:keyword>\n  <meta:keyword>second</meta:keyword>\n"
        "  <meta:editing-cycles>7</meta:editing-cycles>\n"
        "  <meta:document-statistic meta:page-count=\"2\" meta:word-count=\"120\" meta:table-count=\"\"/>\n"
        "  <meta:user-defined meta:name=\"Client\" meta:value-type=\"string\">Acme</meta:user-defined>\n"
        " </office:meta>\n</office:document-meta>";
    const QString path = zipOf("plan.odt", {{"mimetype", "application/vnd.oasis.opendocument.text"},
                                            {"content.xml", "<office:document-content/>"},
                                            {"meta.xml", metaXml}});
    TOdfMeta meta;
    ASSERT_EQ(load(meta, path), QString());
    // Element and attribute names lose their prefix and hyphens: meta:initial-creator gives
    // InitialCreator and meta:page-count gives PageCount. Of the two keywords the first one stays.
    // The user-defined entry is found under its element name, not under "Client", the name it
    // carries.
    const struct {
        const char *key, *value;
    } expected[] = {
        {"Generator", "Office/7.5"}, {"Title", "Plan"},      {"InitialCreator", "Bo"},
        {"Keyword", "first"},        {"EditingCycles", "7"}, {"PageCount", "2"},
        {"WordCount", "120"},        {"TableCount", ""},     {"UserDefined", "Acme"},
        {"Client", ""},              {"DocumentStatistic", ""},
    };
    for (const auto &e : expected)
        EXPECT_EQ(meta.GetValue(e.key), e.value) << e.key;
}

TEST_F(DocPackage, BadPackagesFailWithAnErrorAndKeepEarlierParts)
{
    // Zeros deflate about a thousandfold: 20 MiB of them is a small file.
    const QByteArray bomb = "<Properties><p>" + QByteArray(20 * 1024 * 1024, ' ') + "</p></Properties>";
    // The entity lol2 stands for ten copies of lol, so expanding it would give a title of 30
    // characters. The case expects an error and no title instead.
    const QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
                              "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">]>"
                              "<cp:coreProperties><dc:title>&lol2;</dc:title></cp:coreProperties>";
    // Each pass wraps the text once more, which gives 300 nested elements. The case passes only
    // while the reader's depth limit lies below 300.
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep = "<a>" + deep + "</a>";
    // keepsTitle says whether a sound core.xml stands beside the bad part. Its title has to
    // survive, so values read before the failure are kept, and core.xml has to be read before
    // app.xml and custom.xml.
    const struct {
        const char *name;
        Entries entries;
        bool keepsTitle;
    } cases[] = {
        {"bomb.docx", {{"docProps/core.xml", kCore}, {"docProps/custom.xml", bomb}}, true},
        {"laughs.docx", {{"docProps/core.xml", laughs}}, false},
        {"malformed.docx", {{"docProps/core.xml", kCore}, {"docProps/app.xml", "<Properties><Pages>3</Properties>"}}, true},
        {"deep.docx", {{"docProps/core.xml", kCore}, {"docProps/app.xml", deep}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps the title of one package from satisfying the check of
        // the next.
        TOOXmlMeta meta;
        EXPECT_NE(load(meta, zipOf(c.name, c.entries)), QString());
        EXPECT_EQ(meta.GetValue("Title"), c.keepsTitle ? "Report" : "");
        // Only malformed.docx has a Pages element, and it is never closed. Its 3 must not be
        // stored although the text comes before the point where the XML breaks.
        EXPECT_EQ(meta.GetValue("Pages"), "");
    }

    // The text begins with the signature of a ZIP entry, so a check of the first four bytes alone
    // would take it for an archive.
    const QString notZip = dir.filePath("fake.odt");
    ASSERT_TRUE(metafix::WriteFileBytes(notZip, "PK\x03\x04 this is not really an archive"));
    TOdfMeta odf;
    EXPECT_NE(load(odf, notZip), QString());
    // An OpenDocument package needs its meta.xml: without it the load gives an error and stores
    // nothing.
    TOdfMeta noMeta;
    EXPECT_NE(load(noMeta, zipOf("nometa.ods", {{"content.xml", "<x/>"}})), QString());
    EXPECT_TRUE(noMeta.Values.IsEmpty());
}

namespace {

// One row of the name table. The four numbers are written as 16-bit fields, and the text goes into
// the file byte for byte, so the caller has to encode it to suit the platform.
struct NameRecord {
    int platform, encoding, language, nameId;
    QByteArray text;  // already encoded
};

QByteArray utf16be(const QString &s)
{
    // The loop runs over UTF-16 code units, so a character outside the basic plane comes out as
    // its two surrogates, in the right order.
    QByteArray out;
    for (QChar c : s)
        out += BE16(c.unicode());
    return out;
}

// A font with a table directory holding a "head" and a "name" table.
QByteArray buildFont(const QByteArray &signature, const std::vector<NameRecord> &records)
{
    QByteArray storage, recs;
    // A record stores the length of its text and its position within the string storage. The
    // position is the storage size before the text is added: "Family" and "Regular" get positions
    // 0 and 6.
    for (const NameRecord &r : records) {
        recs += BE16(r.platform) + BE16(r.encoding) + BE16(r.language) + BE16(r.nameId)
                + BE16(r.text.size()) + BE16(storage.size());
        storage += r.text;
    }
    // The third field says where the storage starts, counted from the table: 6 bytes of header
    // plus 12 for each record, which is 30 for two records.
    const QByteArray name = BE16(0) + BE16(records.size()) + BE16(6 + recs.size()) + recs + storage;
    const QByteArray head(54, '\0');
    // The file header takes 12 bytes and each of the two directory records 16, so the first table
    // starts at 44.
    const int dirEnd = 12 + 2 * 16;
    // After the signature come the table count and three search values derived from it. For two
    // tables these are 2 * 16 = 32, log2(2) = 1 and 2 * 16 - 32 = 0.
    QByteArray font = signature + BE16(2) + BE16(32) + BE16(1) + BE16(0);
    // A directory record holds tag, checksum, offset and length. The checksums are left zero. head
    // lies at 44 and name at 44 + 54 = 98, both counted from the start of the file.
    font += QByteArray("head") + BE32(0) + BE32(dirEnd) + BE32(head.size());
    font += QByteArray("name") + BE32(0) + BE32(dirEnd + head.size()) + BE32(name.size());
    return font + head + name;
}

QString readFont(TOtfMeta &meta, const QByteArray &bytes)
{
    // Reads from memory through ReadFromStream, so cut or altered bytes can be tested without a
    // file. As with load, empty text means that no EMetaDataError was raised.
    TByteReader r = TByteReader::FromBytes(bytes);
    try {
        meta.ReadFromStream(r);
    } catch (const EMetaDataError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(OtfMeta, NameRecordsByPlatform)
{
    const QByteArray ttf = QByteArray::fromHex("00010000");
    // The order matters: for a name ID that occurs twice, the record that comes first has to win.
    // The Mac rows hold one byte for each character and the Windows rows UTF-16.
    const std::vector<NameRecord> macAndWindows = {
        {1, 0, 0, 1, "Mac Family"},
        {1, 0, 0, 4, "Mac Full"},
        {1, 0, 0, 15, "no key"},
        {3, 1, 0x409, 1, utf16be("Win Family")},
        {3, 1, 0x409, 4, utf16be("Win Full")},
        {3, 1, 0x409, 9, utf16be(QString::fromUtf8("Zoë"))},
        {3, 10, 0x409, 13, utf16be("Licence text")},
    };
    TOtfMeta mac;
    EXPECT_EQ(readFont(mac, buildFont(ttf, macAndWindows)), QString());
    EXPECT_EQ(mac.GetValue("FontFamily"), "Mac Family");
    EXPECT_EQ(mac.GetValue("FontName"), "Mac Full");
    EXPECT_EQ(mac.GetValue("Designer"), QString::fromUtf8("Zoë"));
    EXPECT_EQ(mac.GetValue("License"), "Licence text");
    // Seven records leave four values: IDs 1 and 4 occur twice, and ID 15 has no key.
    EXPECT_EQ(mac.Values.Count(), 4);

    // An empty first record does not keep the key from a later one.
    TOtfMeta win;
    // The record for platform 0 is empty, so the first text, "Win-PS", has to be taken. The later
    // record with ID 20 must not replace it.
    EXPECT_EQ(readFont(win, buildFont("OTTO", {{0, 3, 0, 6, ""}, {3, 1, 0x409, 6, utf16be("Win-PS")},
                                               {3, 1, 0x409, 20, utf16be("Other-PS")}})),
              QString());
    EXPECT_EQ(win.GetValue("PostScriptFontName"), "Win-PS");

    // Files with another signature are passed over without an error, even though the tables behind
    // it are sound. The explicit length 4 is needed because the last signature consists of zero
    // bytes and would otherwise be empty.
    for (const char *sig : {"ttcf", "wOFF", "\0\0\0\0"}) {
        TOtfMeta none;
        EXPECT_EQ(readFont(none, buildFont(QByteArray(sig, 4), macAndWindows)), QString());
        EXPECT_TRUE(none.Values.IsEmpty()) << sig;
    }
}

TEST(OtfMeta, InstalledFont)
{
    QProcess fc;
    // The doubled backslashes hand \t and \n to fc-list as escapes, which it turns into the tab
    // and line break that the loop splits at.
    fc.start("fc-list", {"--format", "%{file}\\t%{family}\\n", ":fontformat=TrueType"});
    // waitForFinished also returns false when the program could not be started, so a machine
    // without fontconfig skips the test instead of failing it.
    if (!fc.waitForFinished(20000) || fc.exitCode() != 0)
        GTEST_SKIP() << "fc-list is not available";
    for (const QString &line : QString::fromUtf8(fc.readAllStandardOutput()).split('\n')) {
        const QStringList parts = line.split('\t');
        // This passes over the empty text after the last line break, and files without the .ttf
        // ending.
        if (parts.size() != 2 || !parts[0].endsWith(".ttf", Qt::CaseInsensitive))
            continue;
        TOtfMeta meta;
        meta.LoadFromFile(parts[0]);
        // fontconfig lists every family name the font gives, the naming
        // table's own among them.
        const QString family = meta.GetValue("FontFamily");
        EXPECT_TRUE(!family.isEmpty() && parts[1].split(',').contains(family))
            << parts[0].toStdString() << ": " << family.toStdString() << " not in " << parts[1].toStdString();
        EXPECT_FALSE(meta.GetValue("FontName").isEmpty());
        // One font is enough. The skip below is therefore reached only if no line was usable.
        return;
    }
    GTEST_SKIP() << "no TrueType font installed";
}

TEST(OtfMeta, LyingSizesAndTruncation)
{
    const QByteArray ttf = QByteArray::fromHex("00010000");
    const QByteArray good = buildFont(ttf, {{1, 0, 0, 1, "Family"}, {1, 0, 0, 2, "Regular"}});
    // 12 bytes of header, two directory records of 16 and 54 bytes of head give 98. The positions
    // patched below are built on this layout of buildFont.
    const qsizetype nameAt = 12 + 16 + 54 + 16;  // the name table after the two records and head
    // The lambdas take the font by value, so each case damages its own copy. They replace as many
    // bytes as they write, which leaves the other positions valid.
    auto withU32 = [](QByteArray b, qsizetype at, std::uint32_t v) { return b.replace(at, 4, BE32(v)); };
    auto withU16 = [](QByteArray b, qsizetype at, std::uint16_t v) { return b.replace(at, 2, BE16(v)); };
    // The name record of the directory starts at 28, with its offset at 36 and its length at 40.
    // In the name table the count is at +2 and the records start at +6, each with its length at +8
    // and its position at +10. Damage to the second record must leave the family of the first
    // intact. With a false record count the read runs off the end and fails, but the family found
    // before stays.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *family;
        bool fails;
    } cases[] = {
        {"intact", good, "Family", false},
        {"name table offset past the end", withU32(good, 12 + 16 + 8, 0xFFFFFF00), "", false},
        {"name table length huge", withU32(good, 12 + 16 + 12, 0xFFFFFFFF), "Family", false},
        {"record count lies", withU16(good, nameAt + 2, 0xFFFF), "Family", true},
        {"string offset past the table", withU16(good, nameAt + 6 + 10, 0xFFF0), "", false},
        {"string length past the table", withU16(good, nameAt + 6 + 12 + 8, 0xFFFF), "Family", false},
        {"table count lies", withU16(good, 4, 0xFFFF), "Family", false},
        {"cut in the directory", good.left(20), "", true},
        {"cut in the strings", good.left(good.size() - 3), "Family", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TOtfMeta meta;
        EXPECT_EQ(readFont(meta, c.bytes).isEmpty(), !c.fails);
        EXPECT_EQ(meta.GetValue("FontFamily"), c.family);
    }
}

namespace {

// A version block: length, value length, type, key, padding, value, padding, children.
QByteArray versionBlock(const QString &key, const QByteArray &value, int valueLength, int type,
                        const QByteArray &children)
{
    // The length is written as 0 at first, as it is known only when the block is complete.
    QByteArray body = LE16(0) + LE16(valueLength) + LE16(type);
    for (QChar c : key)
        body += LE16(c.unicode());
    body += LE16(0);
    // Padding counts from the start of this block. That also fits the finished file, because a
    // block's size ends up a multiple of 4 and so the next block starts aligned.
    while (body.size() % 4)
        body += '\0';
    body += value;
    while (body.size() % 4)
        body += '\0';
    body += children;
    // The length covers the whole block, children and padding included. "VS_VERSION_INFO" gives 6
    // + 32 bytes, padded to 40, plus the value of 52, so its first child starts at 92.
    body.replace(0, 2, LE16(body.size()));
    return body;
}

QByteArray stringEntry(const QString &key, const QString &value)
{
    QByteArray v;
    for (QChar c : value)
        v += LE16(c.unicode());
    v += LE16(0);
    // Text values give their length in 16-bit units with the terminator, so "Tool" counts 5. The
    // binary blocks in versionInfo give theirs in bytes.
    return versionBlock(key, v, value.size() + 1, 1, {});
}

QByteArray versionInfo(const std::vector<std::pair<QString, QString>> &strings)
{
    QByteArray table;
    for (const auto &[k, v] : strings)
        table += stringEntry(k, v);
    // Apart from its signature this 52-byte value is zero, so the version numbers the tests expect
    // can only come from the strings.
    const QByteArray fixed = LE32(0xFEEF04BD) + QByteArray(48, '\0');
    const QByteArray vars = versionBlock("VarFileInfo", {}, 0, 1,
                                         versionBlock("Translation", LE16(0x409) + LE16(1200), 4, 0, {}));
    const QByteArray sfi = versionBlock("StringFileInfo", {}, 0, 1, versionBlock("040904B0", {}, 0, 1, table));
    // VarFileInfo is put first, so a reader has to step over a sibling block by its length to get
    // to the strings.
    return versionBlock("VS_VERSION_INFO", fixed, fixed.size(), 0, vars + sfi);
}

// A PE32 file with one section ".rsrc" whose resource tree holds one
// version resource (type 16, ID 1, language 0x409).
QByteArray buildExe(const QByteArray &version, bool pe64 = false)
{
    const std::uint32_t sectionRva = 0x1000, fileAlign = 0x200;
    QByteArray rsrc;
    // A resource directory is 16 bytes long with the count of ID entries in its last two. With the
    // single entry of 8 bytes after it, each level takes 24 bytes, hence the offsets 0, 24, 48 and
    // 72.
    auto dir = [](int ids) { return LE32(0) + LE32(0) + LE16(0) + LE16(0) + LE16(0) + LE16(ids); };
    // The high bit marks an offset to a further directory. The language entry below lacks it and
    // so leads to the data entry. These offsets count from the start of the section.
    rsrc += dir(1) + LE32(16) + LE32(0x80000000u | 24);            // 0: types
    rsrc += dir(1) + LE32(1) + LE32(0x80000000u | 48);             // 24: names
    rsrc += dir(1) + LE32(0x409) + LE32(72);                       // 48: languages
    // Unlike the offsets above, the data entry holds a virtual address. 0x1000 + 88 = 0x1058 has
    // to be mapped through the section header to file position 0x200 + 88 = 0x258.
    rsrc += LE32(sectionRva + 88) + LE32(version.size()) + LE32(0) + LE32(0);  // 72: data entry
    rsrc += version;                                               // 88
    while (rsrc.size() % fileAlign)
        rsrc += '\0';

    // "MZ" and 58 zeros reach 0x3C, where the position of the PE header is stored: 0x40, right
    // after this field.
    QByteArray mz = "MZ" + QByteArray(0x3A, '\0') + LE32(0x40);
    const int optSize = pe64 ? 240 : 224;
    // The fields before the data directories take 96 bytes in PE32 and 112 in PE32+, ending with
    // the directory count of 16. The 128 bytes of directories bring them to 224 and 240.
    QByteArray opt = LE16(pe64 ? 0x20B : 0x10B) + QByteArray(pe64 ? 106 : 90, '\0') + LE32(16);
    QByteArray dirs(16 * 8, '\0');
    // Entry 2 is the resource directory. The size is taken after the section was padded.
    dirs.replace(2 * 8, 8, LE32(sectionRva) + LE32(rsrc.size()));
    opt += dirs;
    EXPECT_EQ(opt.size(), optSize);
    const QByteArray coff = LE16(0x14C) + LE16(1) + LE32(0) + LE32(0) + LE32(0) + LE16(optSize) + LE16(0x102);
    QByteArray section = QByteArray(".rsrc\0\0\0", 8) + LE32(rsrc.size()) + LE32(sectionRva)
                         + LE32(rsrc.size()) + LE32(fileAlign) + QByteArray(16, '\0');
    // The two zeros after "PE" are added on their own, since a literal turned into a QByteArray
    // ends at its first zero.
    QByteArray headers = mz + "PE" + QByteArray(2, '\0') + coff + opt + section;
    // Filling the headers up to 0x200 puts the section where its header says it starts.
    headers += QByteArray(int(fileAlign) - headers.size(), '\0');
    return headers + rsrc;
}

QString readExe(TExeMeta &meta, const QByteArray &bytes)
{
    TByteReader r = TByteReader::FromBytes(bytes);
    try {
        meta.ReadFromStream(r);
    } catch (const EMetaDataError &e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(ExeMeta, VersionStrings)
{
    // Version keeps the whole text, while the major and minor numbers are its first two parts. "7"
    // has no second part, so the minor number stays empty. The second case also covers the 64-bit
    // header.
    const struct {
        const char *productVersion, *major, *minor;
        bool pe64;
    } cases[] = {
        {"2.5.0.1", "2", "5", false},
        {"7", "7", "", true},
        {"", "", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.productVersion);
        // The description ends with a blank that must be gone when it is read.
        const QByteArray exe = buildExe(versionInfo({{"CompanyName", "Plovance"},
                                                     {"FileDescription", "Batch tool "},
                                                     {"FileVersion", "2.5.0.77"},
                                                     {"ProductName", "Tool"},
                                                     {"ProductVersion", c.productVersion}}),
                                        c.pe64);
        QTemporaryDir dir;
        const QString path = dir.filePath("tool.exe");
        ASSERT_TRUE(metafix::WriteFileBytes(path, exe));
        TExeMeta meta;
        // This goes through LoadFromFile and a real file, while the malformed cases read from
        // memory. No error is expected, so none is caught.
        meta.LoadFromFile(path);
        EXPECT_EQ(meta.GetValue("Product"), "Tool");
        EXPECT_EQ(meta.GetValue("Company"), "Plovance");
        EXPECT_EQ(meta.GetValue("Description"), "Batch tool");
        EXPECT_EQ(meta.GetValue("FileVersion"), "2.5.0.77");
        EXPECT_EQ(meta.GetValue("Version"), c.productVersion);
        EXPECT_EQ(meta.GetValue("VersionMajor"), c.major);
        EXPECT_EQ(meta.GetValue("VersionMinor"), c.minor);
    }
}

TEST(ExeMeta, MalformedExecutables)
{
    const QByteArray good = buildExe(versionInfo({{"ProductName", "Tool"}, {"ProductVersion", "1.2"}}));
    // 88 is where buildExe puts the version data, after three directories of 24 bytes and a data
    // entry of 16.
    const qsizetype rsrcAt = 0x200, versionAt = rsrcAt + 88;
    auto patch = [](QByteArray b, qsizetype at, const QByteArray &with) { return b.replace(at, with.size(), with); };
    // Some positions follow from the builders. The resource entry is at 0x40 + 24 + 96 + 2 * 8,
    // past the PE signature, the COFF header and the fixed fields. The first string block is 92 +
    // 68 + 36 + 24 into the version data: behind the root's key and value, the whole VarFileInfo,
    // and the headers of StringFileInfo and its table. The entry count may lie, because the one
    // real entry comes first.
    const struct {
        const char *name;
        QByteArray bytes;
        const char *product;
    } cases[] = {
        {"intact", good, "Tool"},
        {"not an executable", "#!/bin/sh\necho hi\n", ""},
        {"PE header offset past the end", patch(good, 0x3C, LE32(0x7FFFFFFF)), ""},
        {"no resource directory", patch(good, 0x40 + 24 + 96 + 16, LE32(0) + LE32(0)), ""},
        {"directory entry count lies", patch(good, rsrcAt + 14, LE16(0xFFFF)), "Tool"},
        {"subdirectory offset past the section", patch(good, rsrcAt + 20, LE32(0x8FFFFFF0)), ""},
        {"data entry past the file", patch(good, rsrcAt + 72, LE32(0x7FFFFFF0)), ""},
        {"version block longer than the data", patch(good, versionAt, LE16(0xFFFF)), ""},
        {"string block longer than its table", patch(good, versionAt + 92 + 68 + 36 + 24, LE16(0xFFF0)), ""},
        {"cut in the section table", good.left(0x40 + 24 + 224 + 10), ""},
        {"cut in the version strings", good.left(versionAt + 40), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TExeMeta meta;
        // The error text is left unused, so a case may end with or without an EMetaDataError. What
        // counts is the product and that no other exception gets out.
        readExe(meta, c.bytes);
        EXPECT_EQ(meta.GetValue("Product"), c.product);
    }
}
