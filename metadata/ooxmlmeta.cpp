/*
 * Reads the document properties of Office Open XML packages and provides the zip and XML helpers
 * that do so. LoadFromFile opens a TZipPackage, extracts each property part that exists and hands
 * it to ReadPropertiesPart, which parses it with ParseMetaXml and stores the values. Limits on
 * part size and nesting depth are enforced before a document tree is built. Failures along the way
 * are thrown as EMetaDataError.
 */
#include "metadata/ooxmlmeta.h"

#include "metadata/ByteReader.h"

#include <QDomElement>
#include <QDomNode>
#include <QFile>
#include <QXmlStreamReader>
#include <zip.h>

namespace {

// The text content of any node: an element's descendants' text, a text
// node's own text.
QString NodeText(const QDomNode &Node)
{
    if (Node.isElement())
        return Node.toElement().text();
    if (Node.isText() || Node.isCDATASection())
        return Node.nodeValue();
    return {};
}

}  // namespace

TZipPackage::TZipPackage(const QString &FileName)
{
    int error = 0;
    FZip = zip_open(QFile::encodeName(FileName).constData(), ZIP_RDONLY, &error);
    if (!FZip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        // Copied into a QString before zip_error_fini, because the text belongs to the error
        // object.
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw EMetaDataError(QStringLiteral("Cannot open the package: %1").arg(why));
    }
}

TZipPackage::~TZipPackage()
{
    // Closes the archive without writing anything back, which suits one that is only read.
    if (FZip)
        zip_discard(FZip);
}

bool TZipPackage::HasEntry(const QString &Name) const
{
    return zip_name_locate(FZip, Name.toUtf8().constData(), 0) >= 0;
}

QByteArray TZipPackage::Extract(const QString &Name) const
{
    const zip_int64_t index = zip_name_locate(FZip, Name.toUtf8().constData(), 0);
    if (index < 0)
        throw EMetaDataError(QStringLiteral("Package entry missing: %1").arg(Name));
    zip_stat_t st;
    zip_stat_init(&st);
    // libzip marks which fields it filled in, so the size may be used only when its bit is set.
    if (zip_stat_index(FZip, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw EMetaDataError(QStringLiteral("Package entry unreadable: %1").arg(Name));
    // Checked ahead of the reserve below, so a huge declared size cannot cause a huge allocation.
    if (st.size > zip_uint64_t(MaxPackagePartSize))
        throw EMetaDataError(QStringLiteral("Package entry too large: %1").arg(Name));

    zip_file_t *f = zip_fopen_index(FZip, zip_uint64_t(index), 0);
    if (!f)
        throw EMetaDataError(QStringLiteral("Package entry unreadable: %1").arg(Name));
    QByteArray out;
    out.reserve(qsizetype(st.size));
    char chunk[65536];
    // Errors in the loop are noted, not thrown, so that the entry is closed before the exception
    // leaves.
    bool failed = false;
    for (;;) {
        const zip_int64_t n = zip_fread(f, chunk, sizeof chunk);
        if (n < 0) {
            failed = true;
            break;
        }
        // Zero marks the end of the entry, negative values an error.
        if (n == 0)
            break;
        // The declared size can lie; the cap holds on what actually inflates.
        if (out.size() + n > MaxPackagePartSize) {
            failed = true;
            break;
        }
        out.append(chunk, qsizetype(n));
    }
    zip_fclose(f);
    if (failed)
        throw EMetaDataError(QStringLiteral("Package entry damaged or too large: %1").arg(Name));
    return out;
}

QDomDocument ParseMetaXml(const QByteArray &Bytes)
{
    // A first pass with the stream reader refuses what the DOM reader would
    // accept but must not: entity declarations and unbounded nesting.
    QXmlStreamReader xml(Bytes);
    // Matches the DOM pass below, which also runs without namespaces: prefixes stay part of the
    // tag names, and an undeclared prefix is no error.
    xml.setNamespaceProcessing(false);
    int depth = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            // The root element counts as depth 1, so exactly MaxXmlDepth levels are still
            // accepted.
            if (++depth > MaxXmlDepth)
                throw EMetaDataError("XML elements nested too deeply");
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        // Entities are declared inside the document type declaration, so refusing it as a whole
        // rules them out.
        case QXmlStreamReader::DTD: throw EMetaDataError("XML document type declarations are not accepted");
        default: break;
        }
    }
    // The loop also ends on a syntax error, since atEnd() is then true, so the two endings are
    // told apart here.
    if (xml.hasError())
        throw EMetaDataError(
            QStringLiteral("Malformed XML (line %1): %2").arg(xml.lineNumber()).arg(xml.errorString()));
    QDomDocument doc;
    QString error;
    int line = 0;
    if (!doc.setContent(Bytes, false, &error, &line))
        throw EMetaDataError(QStringLiteral("Malformed XML (line %1): %2").arg(line).arg(error));
    return doc;
}

void TOOXmlMeta::LoadFromFile(const QString &FileName)
{
    TZipPackage package(FileName);
    static const char *const parts[] = {"docProps/core.xml", "docProps/app.xml", "docProps/custom.xml"};
    for (const char *part : parts) {
        const QString name = QString::fromLatin1(part);
        // Each part is optional: a package without custom properties still gives its core and app
        // values, and one with none of them stores nothing.
        if (!package.HasEntry(name))
            continue;
        ReadPropertiesPart(package.Extract(name), name == u"docProps/custom.xml");
    }
}

void TOOXmlMeta::ReadPropertiesPart(const QByteArray &Bytes, bool Custom)
{
    const QDomDocument doc = ParseMetaXml(Bytes);
    for (QDomNode top = doc.firstChild(); !top.isNull(); top = top.nextSibling()) {
        if (!top.hasChildNodes())
            continue;
        // Properties are the direct children of the root element; deeper elements only contribute
        // to their text.
        for (QDomElement e = top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (!Custom) {
                const QString text = e.text();
                if (!text.isEmpty())
                    AddValue(NormalizeKey(e.tagName()), text);
                continue;
            }
            // A custom property is named by its attribute, not by its tag, so one without the
            // attribute has no key to be stored under.
            if (!e.hasAttribute(QStringLiteral("name")))
                continue;
            const QString key = e.attribute(QStringLiteral("name"));
            // The value sits in a typed child: a property named "Stage" whose vt:lpwstr child
            // holds "Draft" is stored as Stage = Draft. Only the first child is read.
            const QString text = e.hasChildNodes() ? NodeText(e.firstChild()) : e.text();
            // Unlike the standard properties, the key is passed on as written, without
            // NormalizeKey, and an empty text is not filtered out.
            AddValue(key, text);
        }
    }
}
