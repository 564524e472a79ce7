/*
 * Extracts meta.xml from the package with TZipPackage, parses it with ParseMetaXml and stores what
 * lies two levels below the root. A package without that part ends in the EMetaDataError thrown by
 * Extract.
 */
#include "metadata/odfmeta.h"

#include "metadata/ooxmlmeta.h"

#include <QDomElement>
#include <QDomNamedNodeMap>
#include <QDomNode>

void TOdfMeta::LoadFromFile(const QString &FileName)
{
    TZipPackage package(FileName);
    ReadMetaPart(package.Extract(QStringLiteral("meta.xml")));
}

void TOdfMeta::ReadMetaPart(const QByteArray &Bytes)
{
    const QDomDocument doc = ParseMetaXml(Bytes);
    for (QDomNode root = doc.firstChild(); !root.isNull(); root = root.nextSibling()) {
        // Top-level nodes without children, such as comments, hold no values.
        if (!root.hasChildNodes())
            continue;
        for (QDomNode meta = root.firstChild(); !meta.isNull(); meta = meta.nextSibling()) {
            for (QDomElement e = meta.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
                const QString key = NormalizeKey(e.tagName());
                // The statistics element keeps its figures in attributes, so each non-empty
                // attribute becomes a value under its own name and the element's text is not used.
                if (key == u"DocumentStatistic") {
                    const QDomNamedNodeMap attrs = e.attributes();
                    for (int i = 0; i < attrs.count(); ++i) {
                        const QDomNode a = attrs.item(i);
                        if (!a.nodeValue().isEmpty())
                            AddValue(NormalizeKey(a.nodeName()), a.nodeValue());
                    }
                    continue;
                }
                const QString text = e.text();
                if (!text.isEmpty())
                    AddValue(key, text);
            }
        }
    }
}
