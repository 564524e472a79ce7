#pragma once

// The bounded stream every metadata reader reads through: a file read through
// a buffer, or a view of bytes in memory. Sub-blocks are handed out as views
// of the same bytes, not copies; a view of a file-backed reader holds only
// the bytes of the block. Every read that needs more bytes than remain
// throws EMetaReadError, so a malformed file can never make a reader read out
// of bounds or allocate more than the file holds.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>

class QFile;

// Errors of the metadata readers (bad structure, file cannot be opened).
class EMetaDataError : public std::runtime_error
{
public:
    explicit EMetaDataError(const QString &Message);
    explicit EMetaDataError(const char *Message)
        : std::runtime_error(Message)
    {
    }
    QString Message() const { return QString::fromUtf8(what()); }
};

// The stream ran out of data, or a seek or a block went outside it.
class EMetaReadError : public EMetaDataError
{
public:
    EMetaReadError()
        : EMetaDataError("Stream read error")
    {
    }
    explicit EMetaReadError(const char *Message)
        : EMetaDataError(Message)
    {
    }
};

class TByteReader
{
public:
    // The largest block a reader may copy or load into memory at once.
    static constexpr std::int64_t MaxBlockSize = std::int64_t(64) * 1024 * 1024;

    // An empty stream.
    TByteReader();
    // Opens the file read-only; throws EMetaDataError when it cannot.
    static TByteReader FromFile(const QString &FileName);
    // A stream over its own (shared, unmodified) copy of the bytes.
    static TByteReader FromBytes(const QByteArray &Bytes);
    // A view of bytes the caller keeps alive for the reader's lifetime.
    static TByteReader FromView(QByteArrayView Bytes);

    std::int64_t Size() const { return FSize; }
    std::int64_t Position() const { return FPos; }
    std::int64_t Remaining() const { return FSize - FPos; }
    bool AtEnd() const { return FPos >= FSize; }
    bool IsFile() const { return FFile != nullptr; }

    // Moves to an absolute position; throws EMetaReadError outside 0..Size().
    void Seek(std::int64_t Position);
    // Moves relative to the current position, with the same bounds.
    void Skip(std::int64_t Count);

    // Reads up to count bytes; returns how many were read (short at the end).
    std::int64_t Read(void *Dest, std::int64_t Count);
    // Reads exactly count bytes or throws EMetaReadError (position unchanged).
    void ReadExact(void *Dest, std::int64_t Count);
    // Up to count bytes (fewer at the end); throws EMetaReadError when that
    // would be more than MaxBlockSize.
    QByteArray ReadBytes(std::int64_t Count);
    // The bytes from the position on without moving, up to count. The view
    // is valid until the next read, seek or peek on this reader. Throws like
    // ReadBytes.
    QByteArrayView Peek(std::int64_t Count);

    std::uint8_t ReadU8();
    std::uint16_t ReadU16LE();
    std::uint16_t ReadU16BE();
    std::uint32_t ReadU32LE();
    std::uint32_t ReadU32BE();
    std::uint64_t ReadU64LE();
    std::uint64_t ReadU64BE();

    // The next count bytes as a stream of their own (positions count from
    // the block's start), and moves past them. Throws EMetaReadError when
    // fewer bytes remain, or when a file-backed block exceeds MaxBlockSize.
    TByteReader SubView(std::int64_t Count);
    // Like SubView, but takes only what remains when the block runs past the end.
    TByteReader SubViewAvailable(std::int64_t Count);

private:
    struct FileSource;

    // Makes the bytes [FPos, FPos + Count) addressable and returns them;
    // Count must not exceed Remaining().
    const char *Window(std::int64_t Count);

    std::shared_ptr<const QByteArray> FOwner;  // keeps memory-backed bytes alive
    const char *FData = nullptr;  // memory-backed bytes
    std::shared_ptr<FileSource> FFile;  // file-backed stream
    std::int64_t FSize = 0;
    std::int64_t FPos = 0;
    QByteArray FBuf;  // file-backed: window of the file
    std::int64_t FBufStart = 0;
};
