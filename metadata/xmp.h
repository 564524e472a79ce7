#pragma once

// Reader of an XMP packet (RDF/XML). Every simple property, every array
// (joined to one text) and every attribute of the rdf:Description elements
// is stored under its name without the namespace prefix.
//
// Packets come from files anyone can make, so the XML is read as a stream
// with hard limits: a packet larger than MaxPacketSize is not read, a
// document type declaration (the door to entity expansion) is refused, and
// nesting deeper than MaxDepth ends the read. A malformed or refused packet
// ends its own read quietly; properties completed before the fault stay, so
// one bad packet never costs the file its other blocks.

#include "metadata/metadata.h"

#include <QString>
#include <cstdint>

class QDomNode;

class TXmp : public TMetaData
{
public:
    static constexpr std::int64_t MaxPacketSize = std::int64_t(16) * 1024 * 1024;
    static constexpr int MaxDepth = 128;

    enum class TXmpEncoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Refused
    };

    TXmp() = default;
    // The stream stands at the packet's first byte; the rest is the packet.
    void ReadFromStream(TByteReader &Stream) override;
    // Parses an XMP text and stores its properties. Returns false when the
    // text is not well-formed XML or is refused (document type declaration,
    // too deep); the message then goes to error. Never throws.
    bool ParseXmp(const QString &Text, QString *Error = nullptr);
    // Reads the Description and Work children of an RDF element of an
    // already parsed document (the RDF block of an SVG file).
    void ReadNode(const QDomNode &Rdf);
    // The encoding of the packet at the stream's position, from its
    // "<?xpacket begin=" marker; the position is left unchanged.
    static TXmpEncoding DetectEncoding(TByteReader &Stream);

    // GPSLatitude, GPSLongitude and GPSAltitude are stored in the form the
    // EXIF reader gives them, or not at all when they cannot be read, so
    // that an EXIF position of the same file stays in force.
    void AddValue(const QString &Key, const QString &Value) override;
    // A coordinate as editors write it ("48,51.498N", "2, 18, 1,0441",
    // "48,51,29.88N", rationals, signed decimal degrees) as "48 deg 51'
    // 29.88" N"; empty when it is none.
    static QString GpsCoordinateText(const QString &Text, bool Latitude);
    // An altitude ("76711/1000", "76,711", "35.5 m") as a number text;
    // empty when it is none.
    static QString GpsAltitudeText(const QString &Text);
};
