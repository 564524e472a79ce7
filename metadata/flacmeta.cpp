/*
 * Walks the metadata blocks of a FLAC stream and stores values from the stream parameters and the
 * comment fields. ReadFromStream checks the signature, then gives each wanted block to its reader
 * as a sub-view of the block's own length. ReadVorbisCommentList takes its key rule and its filter
 * as function pointers, so it holds nothing specific to FLAC.
 */
#include "metadata/flacmeta.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

// FLAC files hold a handful of blocks; far more than this is no real file.
constexpr int MaxBlocks = 100000;

// Whole seconds of total / rate, a half going to the even neighbour.
std::uint64_t RoundedQuotient(std::uint64_t Total, std::uint64_t Rate)
{
    std::uint64_t q = Total / Rate;
    const std::uint64_t r = Total % Rate;
    // Comparing twice the remainder with the rate avoids fractions: 5 / 2 leaves a tie and the
    // even 2 stays, 7 / 2 leaves a tie and the odd 3 becomes 4. Rate must not be zero.
    if (2 * r > Rate || (2 * r == Rate && (q & 1)))
        ++q;
    return q;
}

}  // namespace

QString FlacNormalizeFieldName(const QString &Name)
{
    const QString lower = Name.toLower();
    QString out;
    out.reserve(lower.size());
    bool raise = true;
    for (const QChar c : lower) {
        if (c == u'_') {
            // The flag survives a run of underscores, so TRACK__NO gives TrackNo.
            raise = true;
            continue;
        }
        out.append(raise ? c.toUpper() : c);
        raise = false;
    }
    return out;
}

void ReadVorbisCommentList(
    TMetaData &Owner, TByteReader &Block, QString (*Normalize)(const QString &Name), bool (*Skip)(const QString &Key))
{
    if (Block.Remaining() < 4)
        return;
    const std::uint32_t vendorLength = Block.ReadU32LE();
    if (vendorLength > Block.Remaining())
        return;
    Block.Skip(vendorLength);
    if (Block.Remaining() < 4)
        return;
    const std::uint32_t count = Block.ReadU32LE();
    for (std::uint32_t i = 0; i < count && i < MaxVorbisComments; ++i) {
        if (Block.Remaining() < 4)
            return;
        const std::uint32_t length = Block.ReadU32LE();
        if (length > Block.Remaining())
            return;
        const QString comment = ReadUTF8String(Block, length);
        const qsizetype eq = comment.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = Normalize(comment.left(eq));
        if (Skip && Skip(key))
            continue;
        // Only the first '=' separates, so "NAME=a=b" keeps "a=b" as its value.
        Owner.AddValue(key, comment.mid(eq + 1));
    }
}

void TFlacMeta::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    unsigned char sig[4];
    if (Stream.Read(sig, 4) != 4 || sig[0] != 'f' || sig[1] != 'L' || sig[2] != 'a' || sig[3] != 'C')
        return;
    for (int n = 0; n < MaxBlocks; ++n) {
        if (Stream.Remaining() < 4)
            return;  // no last-block flag: the walk ends with the file
        const std::uint8_t header = Stream.ReadU8();
        // Read in its own statement because C++ does not fix the order in which the operands of |
        // are evaluated.
        const std::uint32_t hi = Stream.ReadU8();
        const std::uint32_t length = hi << 16 | Stream.ReadU16BE();
        if (length > Stream.Remaining())
            return;
        const int type = header & 0x7F;
        if (type == 0 || type == 4) {
            // SubView has to leave the stream behind the block, as no Skip follows on this branch.
            TByteReader block = Stream.SubView(length);
            if (type == 0)
                ReadStreamInfo(block);
            else
                ReadVorbisComment(block);
        } else {
            Stream.Skip(length);
        }
        if (header & 0x80)
            return;
    }
}

void TFlacMeta::ReadStreamInfo(TByteReader &Block)
{
    // Passes the smallest and largest block sizes (2 bytes each) and frame sizes (3 bytes each).
    Block.Skip(10);
    const std::uint32_t word = Block.ReadU32BE();
    const std::uint32_t low = Block.ReadU32BE();
    // The word packs 20 bits of rate, 3 of channels less one, 5 of sample bits less one and the
    // top 4 of the sample count. 0x0AC442F0 gives 44100 Hz, 2 channels and 16 bits.
    const std::uint32_t rate = word >> 12;
    const std::uint64_t total = std::uint64_t(word & 0xF) << 32 | low;
    AddIntValue(QStringLiteral("AudioSampleRate"), std::int32_t(rate));
    // Zero stands for an unknown count in FLAC, so neither a total nor a duration is stored.
    if (total > 0)
        AddValue(QStringLiteral("TotalSamples"), QString::number(total));
    AddIntValue(QStringLiteral("AudioChannels"), std::int32_t(((word >> 9) & 7) + 1));
    AddIntValue(QStringLiteral("BitsPerSample"), std::int32_t(((word >> 4) & 31) + 1));
    // Stored as text: a 36-bit count over a low rate can exceed 32 bits.
    if (rate > 0 && total > 0) {
        const std::uint64_t seconds = RoundedQuotient(total, rate);
        if (seconds > 0)
            AddValue(QStringLiteral("Duration"), QString::number(seconds));
    }
}

void TFlacMeta::ReadVorbisComment(TByteReader &Block)
{
    ReadVorbisCommentList(*this, Block, &FlacNormalizeFieldName);
}
