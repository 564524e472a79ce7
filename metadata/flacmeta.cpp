#include "metadata/flacmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

// FLAC files hold a handful of blocks; far more than this is no real file.
constexpr int kMaxBlocks = 100000;

// Whole seconds of total / rate, a half going to the even neighbour.
std::uint64_t roundedQuotient(std::uint64_t total, std::uint64_t rate)
{
    std::uint64_t q = total / rate;
    const std::uint64_t r = total % rate;
    if (2 * r > rate || (2 * r == rate && (q & 1)))
        ++q;
    return q;
}

} // namespace

QString FlacNormalizeFieldName(const QString &name)
{
    const QString lower = name.toLower();
    QString out;
    out.reserve(lower.size());
    bool raise = true;
    for (const QChar c : lower) {
        if (c == u'_') {
            raise = true;
            continue;
        }
        out.append(raise ? c.toUpper() : c);
        raise = false;
    }
    return out;
}

void ReadVorbisCommentList(TMetaData &owner, TByteReader &block,
                           QString (*normalize)(const QString &name),
                           bool (*skip)(const QString &key))
{
    if (block.Remaining() < 4)
        return;
    const std::uint32_t vendorLength = block.ReadU32LE();
    if (vendorLength > block.Remaining())
        return;
    block.Skip(vendorLength);
    if (block.Remaining() < 4)
        return;
    const std::uint32_t count = block.ReadU32LE();
    for (std::uint32_t i = 0; i < count && i < MaxVorbisComments; ++i) {
        if (block.Remaining() < 4)
            return;
        const std::uint32_t length = block.ReadU32LE();
        if (length > block.Remaining())
            return;
        const QString comment = ReadUTF8String(block, length);
        const qsizetype eq = comment.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = normalize(comment.left(eq));
        if (skip && skip(key))
            continue;
        owner.AddValue(key, comment.mid(eq + 1));
    }
}

void TFlacMeta::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    unsigned char sig[4];
    if (stream.Read(sig, 4) != 4 || sig[0] != 'f' || sig[1] != 'L' || sig[2] != 'a' || sig[3] != 'C')
        return;
    for (int n = 0; n < kMaxBlocks; ++n) {
        if (stream.Remaining() < 4)
            return;  // no last-block flag: the walk ends with the file
        const std::uint8_t header = stream.ReadU8();
        const std::uint32_t hi = stream.ReadU8();
        const std::uint32_t length = hi << 16 | stream.ReadU16BE();
        if (length > stream.Remaining())
            return;
        const int type = header & 0x7F;
        if (type == 0 || type == 4) {
            TByteReader block = stream.SubView(length);
            if (type == 0)
                ReadStreamInfo(block);
            else
                ReadVorbisComment(block);
        } else {
            stream.Skip(length);
        }
        if (header & 0x80)
            return;
    }
}

void TFlacMeta::ReadStreamInfo(TByteReader &block)
{
    block.Skip(10);
    const std::uint32_t word = block.ReadU32BE();
    const std::uint32_t low = block.ReadU32BE();
    const std::uint32_t rate = word >> 12;
    const std::uint64_t total = std::uint64_t(word & 0xF) << 32 | low;
    AddIntValue(QStringLiteral("AudioSampleRate"), std::int32_t(rate));
    if (total > 0)
        AddValue(QStringLiteral("TotalSamples"), QString::number(total));
    AddIntValue(QStringLiteral("AudioChannels"), std::int32_t(((word >> 9) & 7) + 1));
    AddIntValue(QStringLiteral("BitsPerSample"), std::int32_t(((word >> 4) & 31) + 1));
    // Stored as text: a 36-bit count over a low rate can exceed 32 bits.
    if (rate > 0 && total > 0) {
        const std::uint64_t seconds = roundedQuotient(total, rate);
        if (seconds > 0)
            AddValue(QStringLiteral("Duration"), QString::number(seconds));
    }
}

void TFlacMeta::ReadVorbisComment(TByteReader &block)
{
    ReadVorbisCommentList(*this, block, &FlacNormalizeFieldName);
}
