#pragma once

#include "metadata/metadata.h"

#include <QDomNode>
#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>

// Reader of the box structure shared by the JPEG 2000 file formats (JP2,
// JPX, JPM, Motion JPEG 2000) and the JPEG XL container: the brand, the
// image header's size, the texts of XML boxes under keys built from their
// element paths, and a Motion JPEG 2000 movie box for a QuickTime child.
// A bare codestream (no signature box) yields nothing.
class TJpeg2000Meta : public TMetaData
{
public:
    // Nested header boxes deeper than this are not read.
    static constexpr int MaxBoxDepth = 8;
    // Boxes read in one stream at most.
    static constexpr int MaxBoxCount = 100000;
    // XML boxes larger than this are passed over: metadata is far smaller,
    // and the parsed tree costs many times the text.
    static constexpr std::int64_t MaxXmlBoxSize = std::int64_t(16) * 1024 * 1024;

    void ReadFromStream(TByteReader &Stream) override;
    // The inherited normalisation, then all letters lowered and the first
    // raised (dc:title -> Title, rdf:RDF -> Rdf).
    QString NormalizeKey(const QString &Name) const override;

    // Reads the box at the stream's position and moves past it.
    void ReadBox(TByteReader &Stream, int Depth = 0);
    // Stores the texts of an XML document by element path. Throws
    // EMetaDataError when it is not well-formed.
    void ReadXmlBox(const QByteArray &Bytes);

    static QString BrandName(const QString &Brand);

private:
    struct Entry
    {
        QString Key, Text;
    };
    void Flatten(const QDomNode &Node, const QString &Key, QList<Entry> &Entries, QHash<QString, qsizetype> &Index,
        int Depth) const;
    void ReadBoxes(TByteReader &Stream, int Depth);
    int FBoxCount = 0;
};
