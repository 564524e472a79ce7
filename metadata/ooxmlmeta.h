#pragma once

// Reader of the document properties of Office Open XML packages (.docx,
// .xlsx, .pptx and their macro forms): docProps/core.xml, app.xml and
// custom.xml. Also holds the two facilities the package and box readers
// share: a bounded ZIP entry reader and a guarded XML document parser.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

#include <cstdint>

#include "metadata/metadata.h"

// Property parts are a few kilobytes; anything near this is a zip bomb or
// not a property part.
constexpr std::int64_t kMaxPackagePartSize = std::int64_t(16) * 1024 * 1024;
// Deeper nesting than this is no metadata document; it also bounds every
// recursive walk over a parsed tree.
constexpr int kMaxXmlDepth = 256;

// Opens a ZIP archive read-only and extracts named entries. Entries whose
// size (declared or actual) exceeds kMaxPackagePartSize are refused.
class TZipPackage {
public:
    // Throws EMetaDataError when the file is not a readable ZIP archive.
    explicit TZipPackage(const QString &fileName);
    ~TZipPackage();
    TZipPackage(const TZipPackage &) = delete;
    TZipPackage &operator=(const TZipPackage &) = delete;

    bool HasEntry(const QString &name) const;
    // The entry's bytes; throws EMetaDataError when it is missing, too large
    // or damaged.
    QByteArray Extract(const QString &name) const;

private:
    struct zip *zip_ = nullptr;
};

// Parses a whole XML document without namespace processing (names stay as
// written, "dc:title"); whitespace-only text is not kept. A document type
// declaration (entity expansion), nesting deeper than kMaxXmlDepth or a
// malformed document throws EMetaDataError.
QDomDocument ParseMetaXml(const QByteArray &bytes);

class TOOXmlMeta : public TMetaData {
public:
    void LoadFromFile(const QString &fileName) override;
    // Stores the values of one property part; custom is true for
    // docProps/custom.xml. Throws like ParseMetaXml.
    void ReadPropertiesPart(const QByteArray &bytes, bool custom);
};
