/*
 * Walks an Ogg file page by page and stores facts from the Vorbis, Opus and Theora headers.
 * ReadFromStream joins a page with the pages that continue it and passes the buffer to
 * IdentifyPacket when the next fresh page or the end of the walk arrives. ReadPage is told whether
 * a buffer is open, so that unwanted continuation bodies are skipped. Segment sizes are only
 * summed, so a buffer holds whole page bodies and is recognised by its first bytes alone.
 */
#include "metadata/oggmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/flacmeta.h"

#include <cmath>
#include <limits>

namespace {

// The size test must come first, because first(N) requires at least N bytes.
bool StartsWith(const QByteArray &B, const char *Sig, qsizetype N)
{
    return B.size() >= N && QByteArrayView(B).first(N) == QByteArrayView(Sig, N);
}

// Could a buffer starting with these bytes be one the reader identifies?
// Buffers that cannot are not collected, only walked over.
bool MayIdentify(const QByteArray &Start)
{
    static const char *const sigs[] = {"\x01vorbis", "\x03vorbis", "\x81theora", "\x80theora", "OpusTags", "OpusHead"};
    for (const char *s : sigs) {
        const qsizetype n = qsizetype(qstrlen(s));
        // Only the bytes both sides have are compared, so a short or empty buffer stays a
        // candidate: "Opus" still fits OpusTags and OpusHead.
        const qsizetype m = std::min(n, Start.size());
        if (QByteArrayView(Start).first(m) == QByteArrayView(s, m))
            return true;
    }
    return false;
}

bool IsCoverArt(const QString &Key)
{
    return Key.compare(u"Coverart", Qt::CaseInsensitive) == 0;
}

// Values above 2147483647 become 0 instead of turning negative.
std::int32_t AsInt32(std::uint32_t V)
{
    return V > std::uint32_t(std::numeric_limits<std::int32_t>::max()) ? 0 : std::int32_t(V);
}

std::uint32_t ReadU24Be(TByteReader &R)
{
    // Read in a statement of its own because the operands of | have no fixed evaluation order. The
    // bytes 00 02 80 give 640.
    const std::uint32_t hi = R.ReadU8();
    return hi << 16 | R.ReadU16BE();
}

}  // namespace

QString OggNormalizeFieldName(const QString &Name)
{
    QString out;
    out.reserve(Name.size());
    for (qsizetype i = 0; i < Name.size(); ++i) {
        const QChar c = Name.at(i);
        if (i == 0) {
            out.append(c.toUpper());
        } else if ((c == u' ' || c == u':' || c == u'_') && i + 1 < Name.size()) {
            // Takes the character after the separator unchecked, so "a__b" becomes "A_b". A
            // separator at the very end has no follower and is kept.
            out.append(Name.at(++i).toUpper());
        } else {
            out.append(c.toLower());
        }
    }
    return out;
}

bool TOggMeta::ReadPage(TByteReader &Stream, TOggPage &Page, bool ContinuationWanted)
{
    // The caller reuses one page object, so the last page's flags and body must not survive an
    // early return.
    Page.Flags = 0;
    Page.Data.clear();
    if (Stream.Remaining() < 4)
        return false;
    unsigned char capture[4];
    Stream.ReadExact(capture, 4);
    if (capture[0] != 'O' || capture[1] != 'g' || capture[2] != 'g' || capture[3] != 'S')
        return true;
    // version, header type, granule 8, serial 4, sequence 4, checksum 4, segments
    if (Stream.Remaining() < 23)
        return false;
    unsigned char h[23];
    Stream.ReadExact(h, 23);
    Page.Flags = h[1] & 0x07;
    const int segments = h[22];
    if (Stream.Remaining() < segments)
        return false;
    unsigned char lacing[255];
    Stream.ReadExact(lacing, segments);
    std::int64_t bodyLength = 0;
    for (int i = 0; i < segments; ++i)
        bodyLength += lacing[i];
    // A body that is cut off leaves Data empty and the position at its start, yet still returns
    // true, so the walk goes on from there.
    if (Stream.Remaining() >= bodyLength) {
        if (ContinuationWanted || !(Page.Flags & TOggPage::Continued))
            Page.Data = Stream.ReadBytes(bodyLength);
        else
            Stream.Skip(bodyLength);
    }
    return true;
}

void TOggMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    // The buffer being collected. A buffer that is too large, or whose start
    // no identification can match, is dropped at once: its continuations
    // are then walked over without being read.
    std::optional<QByteArray> packet;
    TOggPage page;
    for (std::int64_t n = 0; n < MaxPages; ++n) {
        if (!ReadPage(Stream, page, packet.has_value()))
            break;
        // A page that continues nothing closes the open buffer, which is identified before a new
        // one begins.
        if (!(page.Flags & TOggPage::Continued)) {
            if (packet)
                IdentifyPacket(*packet);
            packet.emplace();
        }
        if (!packet)
            continue;
        packet->append(page.Data);
        // Tested after every page, so a foreign stream is dropped on its first page and its
        // continuations find no open buffer.
        if (packet->size() > PacketLimit || !MayIdentify(*packet))
            packet.reset();
    }
    // The last buffer has no following page to close it.
    if (packet)
        IdentifyPacket(*packet);
}

void TOggMeta::IdentifyPacket(const QByteArray &Packet)
{
    // Covers the longest signature, which is 8 bytes.
    if (Packet.size() < 8)
        return;
    TByteReader r = TByteReader::FromBytes(Packet);
    if (StartsWith(Packet, "\x01vorbis", 7)) {
        // Steps over the signature and the 4-byte version.
        r.Skip(7 + 4);
        AddIntValue(QStringLiteral("AudioChannels"), r.ReadU8());
        AddIntValue(QStringLiteral("AudioSampleRate"), AsInt32(r.ReadU32LE()));
    } else if (StartsWith(Packet, "\x03vorbis", 7) || StartsWith(Packet, "\x81theora", 7)) {
        r.Skip(7);
        ReadVorbisCommentList(*this, r, &OggNormalizeFieldName, &IsCoverArt);
    } else if (StartsWith(Packet, "OpusTags", 8)) {
        r.Skip(8);
        ReadVorbisCommentList(*this, r, &OggNormalizeFieldName, &IsCoverArt);
    } else if (StartsWith(Packet, "\x80theora", 7)) {
        // Skips the signature, the 3-byte version and the two 16-bit macroblock counts, so the
        // size stored is that of the picture, not of the padded frame.
        r.Skip(7 + 7);
        AddIntValue(QStringLiteral("ImageWidth"), std::int32_t(ReadU24Be(r)));
        AddIntValue(QStringLiteral("ImageHeight"), std::int32_t(ReadU24Be(r)));
        r.Skip(2);
        const std::uint32_t num = r.ReadU32BE();
        const std::uint32_t den = r.ReadU32BE();
        if (den != 0) {
            // Rounded to a whole number: 30000/1001 is stored as 30.
            const double rate = std::nearbyint(double(num) / double(den));
            if (rate <= double(std::numeric_limits<std::int32_t>::max()))
                AddIntValue(QStringLiteral("FrameRate"), std::int32_t(rate));
        }
    } else if (StartsWith(Packet, "OpusHead", 8)) {
        // Skips the signature and the version byte; the two bytes skipped after the channel count
        // are the pre-skip.
        r.Skip(8 + 1);
        AddIntValue(QStringLiteral("AudioChannels"), r.ReadU8());
        r.Skip(2);
        AddIntValue(QStringLiteral("AudioSampleRate"), AsInt32(r.ReadU32LE()));
    }
}
