#pragma once

// Reader of the document properties of Office Open XML packages (.docx,
// .xlsx, .pptx and their macro forms): docProps/core.xml, app.xml and
// custom.xml. Also holds the two facilities the package and box readers
// share: a bounded ZIP entry reader and a guarded XML document parser.

#include "metadata/metadata.h"

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <cstdint>

// Property parts are a few kilobytes; anything near this is a zip bomb or
// not a property part.
constexpr std::int64_t MaxPackagePartSize = std::int64_t(16) * 1024 * 1024;
// Deeper nesting than this is no metadata document; it also bounds every
// recursive walk over a parsed tree.
constexpr int MaxXmlDepth = 256;

// Opens a ZIP archive read-only and extracts named entries. Entries whose
// size (declared or actual) exceeds MaxPackagePartSize are refused.
class TZipPackage
{
public:
    // Throws EMetaDataError when the file is not a readable ZIP archive.
    explicit TZipPackage(const QString &FileName);
    ~TZipPackage();
    TZipPackage(const TZipPackage &) = delete;
    TZipPackage &operator=(const TZipPackage &) = delete;

    bool HasEntry(const QString &Name) const;
    // The entry's bytes; throws EMetaDataError when it is missing, too large
    // or damaged.
    QByteArray Extract(const QString &Name) const;

private:
    struct zip *FZip = nullptr;
};

// Parses a whole XML document without namespace processing (names stay as
// written, "dc:title"); whitespace-only text is not kept. A document type
// declaration (entity expansion), nesting deeper than MaxXmlDepth or a
// malformed document throws EMetaDataError.
QDomDocument ParseMetaXml(const QByteArray &Bytes);

class TOOXmlMeta : public TMetaData
{
public:
    void LoadFromFile(const QString &FileName) override;
    // Stores the values of one property part; custom is true for
    // docProps/custom.xml. Throws like ParseMetaXml.
    void ReadPropertiesPart(const QByteArray &Bytes, bool Custom);
};
