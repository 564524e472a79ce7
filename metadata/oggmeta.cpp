#include "metadata/oggmeta.h"

#include <cmath>
#include <limits>

#include "metadata/ByteReader.h"
#include "metadata/flacmeta.h"

namespace {

bool startsWith(const QByteArray &b, const char *sig, qsizetype n)
{
    return b.size() >= n && QByteArrayView(b).first(n) == QByteArrayView(sig, n);
}

// Could a buffer starting with these bytes be one the reader identifies?
// Buffers that cannot are not collected, only walked over.
bool mayIdentify(const QByteArray &start)
{
    static const char *const sigs[] = {"\x01vorbis", "\x03vorbis", "\x81theora", "\x80theora",
                                       "OpusTags", "OpusHead"};
    for (const char *s : sigs) {
        const qsizetype n = qsizetype(qstrlen(s));
        const qsizetype m = std::min(n, start.size());
        if (QByteArrayView(start).first(m) == QByteArrayView(s, m))
            return true;
    }
    return false;
}

bool isCoverArt(const QString &key)
{
    return key.compare(u"Coverart", Qt::CaseInsensitive) == 0;
}

std::int32_t asInt32(std::uint32_t v)
{
    return v > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ? 0 : std::int32_t(v);
}

std::uint32_t readU24BE(TByteReader &r)
{
    const std::uint32_t hi = r.ReadU8();
    return hi << 16 | r.ReadU16BE();
}

} // namespace

QString OggNormalizeFieldName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i == 0) {
            out.append(c.toUpper());
        } else if ((c == u' ' || c == u':' || c == u'_') && i + 1 < name.size()) {
            out.append(name.at(++i).toUpper());
        } else {
            out.append(c.toLower());
        }
    }
    return out;
}

bool TOggMeta::ReadPage(TByteReader &stream, TOggPage &page, bool continuationWanted)
{
    page.Flags = 0;
    page.Data.clear();
    if (stream.Remaining() < 4)
        return false;
    unsigned char capture[4];
    stream.ReadExact(capture, 4);
    if (capture[0] != 'O' || capture[1] != 'g' || capture[2] != 'g' || capture[3] != 'S')
        return true;
    // version, header type, granule 8, serial 4, sequence 4, checksum 4, segments
    if (stream.Remaining() < 23)
        return false;
    unsigned char h[23];
    stream.ReadExact(h, 23);
    page.Flags = h[1] & 0x07;
    const int segments = h[22];
    if (stream.Remaining() < segments)
        return false;
    unsigned char lacing[255];
    stream.ReadExact(lacing, segments);
    std::int64_t bodyLength = 0;
    for (int i = 0; i < segments; ++i)
        bodyLength += lacing[i];
    if (stream.Remaining() >= bodyLength) {
        if (continuationWanted || !(page.Flags & TOggPage::Continued))
            page.Data = stream.ReadBytes(bodyLength);
        else
            stream.Skip(bodyLength);
    }
    return true;
}

void TOggMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    // The buffer being collected. A buffer that is too large, or whose start
    // no identification can match, is dropped at once: its continuations
    // are then walked over without being read.
    std::optional<QByteArray> packet;
    TOggPage page;
    for (std::int64_t n = 0; n < MaxPages; ++n) {
        if (!ReadPage(stream, page, packet.has_value()))
            break;
        if (!(page.Flags & TOggPage::Continued)) {
            if (packet)
                IdentifyPacket(*packet);
            packet.emplace();
        }
        if (!packet)
            continue;
        packet->append(page.Data);
        if (packet->size() > PacketLimit || !mayIdentify(*packet))
            packet.reset();
    }
    if (packet)
        IdentifyPacket(*packet);
}

void TOggMeta::IdentifyPacket(const QByteArray &packet)
{
    if (packet.size() < 8)
        return;
    TByteReader r = TByteReader::FromBytes(packet);
    if (startsWith(packet, "\x01vorbis", 7)) {
        r.Skip(7 + 4);
        AddIntValue(QStringLiteral("AudioChannels"), r.ReadU8());
        AddIntValue(QStringLiteral("AudioSampleRate"), asInt32(r.ReadU32LE()));
    } else if (startsWith(packet, "\x03vorbis", 7) || startsWith(packet, "\x81theora", 7)) {
        r.Skip(7);
        ReadVorbisCommentList(*this, r, &OggNormalizeFieldName, &isCoverArt);
    } else if (startsWith(packet, "OpusTags", 8)) {
        r.Skip(8);
        ReadVorbisCommentList(*this, r, &OggNormalizeFieldName, &isCoverArt);
    } else if (startsWith(packet, "\x80theora", 7)) {
        r.Skip(7 + 7);
        AddIntValue(QStringLiteral("ImageWidth"), std::int32_t(readU24BE(r)));
        AddIntValue(QStringLiteral("ImageHeight"), std::int32_t(readU24BE(r)));
        r.Skip(2);
        const std::uint32_t num = r.ReadU32BE();
        const std::uint32_t den = r.ReadU32BE();
        if (den != 0) {
            const double rate = std::nearbyint(double(num) / double(den));
            if (rate <= double(std::numeric_limits<std::int32_t>::max()))
                AddIntValue(QStringLiteral("FrameRate"), std::int32_t(rate));
        }
    } else if (startsWith(packet, "OpusHead", 8)) {
        r.Skip(8 + 1);
        AddIntValue(QStringLiteral("AudioChannels"), r.ReadU8());
        r.Skip(2);
        AddIntValue(QStringLiteral("AudioSampleRate"), asInt32(r.ReadU32LE()));
    }
}
