/*
 * Checks how a file name leads to a metadata reader, a set of file kinds and a description. The
 * name is cut to its extension, the extension finds a table entry without regard to case, and the
 * entry supplies the reader and the kinds. CreateReader hands the kinds to the new reader, which
 * passes them on to the process-wide key registry when values are added. An extension may have
 * kinds but no reader, and one without an entry gets mftUnknown. Descriptions depend on the MIME
 * database of the machine, so those expectations are worked out at run time.
 */
#include <gtest/gtest.h>

#include <QMimeDatabase>

#include "metadata/ByteReader.h"
#include "metadata/exiftoolmeta.h"
#include "metadata/jpegmeta.h"
#include "metadata/metafilefactory.h"

TEST(MetaFileFactory, ReaderAndKindsFollowTheLowerCasedExtension)
{
    // The reader is chosen by name alone and the file is not opened here. The dots in the folder
    // name have no part in it.
    auto jpg = TMetaFileFactory::CreateReader("/photos/Holiday.2019/IMG_1.JPG");
    ASSERT_NE(jpg, nullptr);
    // typeid on the dereferenced pointer compares the dynamic type, so a class derived from
    // TJpegMeta would fail. It needs a non-null pointer, hence the ASSERT before it.
    EXPECT_EQ(typeid(*jpg), typeid(TJpegMeta));
    EXPECT_EQ(jpg->FileTypes, (TMetaFileTypes{mftImage}));
    // The kinds reach the store and, through it, the key registry.
    jpg->AddValue("FactoryProbeKey", "1");
    EXPECT_EQ(MetaKeys().value("factoryprobekey").FileTypes, (TMetaFileTypes{mftImage}));

    auto pdf = TMetaFileFactory::CreateReader("report.Pdf");
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(typeid(*pdf), typeid(TExifToolMeta));
    // The kinds come from the extension's entry, not from the reader class: a PDF read by
    // TExifToolMeta is still mftDocument.
    EXPECT_EQ(pdf->FileTypes, (TMetaFileTypes{mftDocument}));

    // A row with a kind but no reader is a listed extension that nothing reads, such as .txt; .zip
    // has no entry and falls back to mftUnknown.
    const struct { const char *name; bool reader; TMetaFileTypes kinds; } cases[] = {
        {"notes.txt", false, {mftDocument}},
        {"table.CSV", false, {mftDocument}},
        {"archive.zip", false, {mftUnknown}},
        {"Makefile", false, {mftUnknown}},
        {"/a.b/c", false, {mftUnknown}},      // the dot of a folder is no extension
        {"trailing.", false, {mftUnknown}},
        {"clip.mp4", true, {mftVideo, mftAudio}},
    };
    for (const auto &c : cases) {
        // GetFileTypes takes an extension while CreateReader takes the whole name, so the name is
        // cut first.
        const QString ext = TMetaFileFactory::ExtractExt(c.name);
        EXPECT_EQ(TMetaFileFactory::CreateReader(c.name) != nullptr, c.reader) << c.name;
        EXPECT_EQ(TMetaFileFactory::GetFileTypes(ext), c.kinds) << c.name;
    }
}

TEST(MetaFileFactory, TableRows)
{
    // Extensions that share a reader can differ in kind: .wma and .asf both use TAsfMeta, one as
    // audio and one as video. An empty reader name marks an entry that only supplies kinds.
    const struct { const char *ext; const char *reader; TMetaFileTypes kinds; } rows[] = {
        {".jps", "TJpegMeta", {mftImage}},     {".mpo", "TJpegMeta", {mftImage}},
        {".apng", "TPngMeta", {mftImage}},     {".srw", "TTiffMeta", {mftImage}},
        {".orf", "TOrfMeta", {mftImage}},      {".rwl", "TRW2Meta", {mftImage}},
        {".wma", "TAsfMeta", {mftAudio}},      {".asf", "TAsfMeta", {mftVideo}},
        {".webp", "TRiffMeta", {mftImage}},    {".wave", "TRiffMeta", {mftAudio}},
        {".avif", "TQtffMeta", {mftImage}},    {".aax", "TQtffMeta", {mftAudio}},
        {".qt", "TQtffMeta", {mftVideo}},      {".cur", "TIcoMeta", {mftImage}},
        {".xlsm", "TOOXmlMeta", {mftDocument}}, {".ods", "TOdfMeta", {mftDocument}},
        {".aifc", "TAiffMeta", {mftAudio}},    {".exe", "TExeMeta", {mftOther}},
        {".ttf", "TOtfMeta", {mftOther}},      {".jpm", "TJpeg2000Meta", {mftImage}},
        {".mjp2", "TJpeg2000Meta", {mftVideo}}, {".opus", "TOggMeta", {mftAudio}},
        {".ogv", "TOggMeta", {mftVideo}},      {".mka", "TMatroskaMeta", {mftAudio}},
        {".webm", "TMatroskaMeta", {mftVideo}}, {".m2v", "TMpegMeta", {mftVideo}},
        {".ivf", "TIvfMeta", {mftVideo}},      {".rwz", "TExifToolMeta", {mftImage}},
        {".wv", "TExifToolMeta", {mftAudio}},  {".m2ts", "TExifToolMeta", {mftVideo}},
        {".rtf", "TExifToolMeta", {mftDocument}}, {".csv", "", {mftDocument}},
    };
    for (const auto &r : rows) {
        // Upper-casing the extension shows that the lookup folds case itself, without help from
        // ExtractExt.
        const TMetaFileFactoryEntry *e = TMetaFileFactory::FindEntry(QString::fromLatin1(r.ext).toUpper());
        ASSERT_NE(e, nullptr) << r.ext;
        EXPECT_EQ(e->ReaderName, QString::fromLatin1(r.reader)) << r.ext;
        EXPECT_EQ(e->FileTypes, r.kinds) << r.ext;
    }

    // Every extension is lower-case with its dot; no entry carries the kinds
    // that only the item analysis sets.
    const QStringList exts = TMetaFileFactory::Extensions();
    // Runs over the whole table, so an extension added later is held to the same rules.
    for (const QString &ext : exts) {
        EXPECT_TRUE(ext.startsWith('.') && ext == ext.toLower()) << ext.toStdString();
        const TMetaFileTypes kinds = TMetaFileFactory::GetFileTypes(ext);
        EXPECT_FALSE(kinds.Contains(mftUnknown) || kinds.Contains(mftExifTool)) << ext.toStdString();
    }
}

TEST(MetaFileFactory, RegisteringAnExtensionTwiceFails)
{
    // ".JPG" collides with the registered ".jpg", so case is folded before the check for
    // duplicates.
    EXPECT_THROW(TMetaFileFactory::Register("TJpegMeta", nullptr, {".JPG"}, {mftImage}), EMetaDataError);
    EXPECT_EQ(TMetaFileFactory::FindEntry(".jpg")->ReaderName, "TJpegMeta");
}

TEST(MetaFileFactory, FileTypeDescription)
{
    QMimeDatabase db;
    // MatchExtension looks at the name only, so the file need not exist. The default type means
    // that nothing matched, and its generic comment is replaced by an empty string.
    const auto mimeComment = [&](const QString &name) {
        const QMimeType t = db.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
        return t.isDefault() ? QString() : t.comment();
    };

    EXPECT_EQ(TMetaFileFactory::GetFileTypeDescription("a/b/photo.jpg"), mimeComment("photo.jpg"));
    EXPECT_FALSE(TMetaFileFactory::GetFileTypeDescription("photo.jpg").isEmpty());
    // Some systems know .jps and some don't: the system's text is expected if there is one,
    // otherwise the built-in one.
    const QString jps = mimeComment("x.jps");
    EXPECT_EQ(TMetaFileFactory::GetFileTypeDescription("/nowhere/x.JPS"),
              jps.isEmpty() ? QString("JPEG Stereo image") : jps);
    // With no description from either source, the upper-cased extension serves as the text.
    EXPECT_EQ(TMetaFileFactory::GetFileTypeDescription("/nowhere/file.qzx7"), ".QZX7");
    EXPECT_EQ(TMetaFileFactory::GetFileTypeDescription("/nowhere.d/qzx7"), "");
}
