/*
 * Reads a gettext catalogue into a list of decoded entries. LoadFromFile limits the size and
 * passes the bytes to LoadFromData, which finds the byte order, checks the tables and reads the
 * strings through TReader. Strings are collected raw first and decoded in a second pass, once the
 * character set is known. Entries are added in that second pass, after the last check that can
 * fail, so a failed load leaves the list empty.
 */
#include "core/MoFile.h"
#include "platform/SafeRead.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace {

constexpr quint32 MoMagic = 0x950412de;

// Bounds-checked access to the catalogue's bytes. It holds a reference, so the byte array must
// outlive it; Swap false reads little-endian numbers, true big-endian ones.
struct TReader {
    const QByteArray &Data;
    bool Swap;

    // Pos is 64 bits wide so that sums of 32-bit offsets cannot wrap before the check. On failure
    // Out is left as it was.
    bool U32(quint64 Pos, quint32 &Out) const
    {
        if (Pos + 4 > quint64(Data.size()))
            return false;
        // Building the number byte by byte makes the result independent of alignment and of the
        // host's byte order: DE 12 04 95 gives 0x950412de when Swap is false.
        const auto *P = reinterpret_cast<const unsigned char *>(Data.constData()) + Pos;
        Out = Swap ? (quint32(P[0]) << 24 | quint32(P[1]) << 16 | quint32(P[2]) << 8 | P[3])
                   : (quint32(P[3]) << 24 | quint32(P[2]) << 16 | quint32(P[1]) << 8 | P[0]);
        return true;
    }

    // The string described by the table entry at Pos; gettext stores a NUL
    // after each string, which must lie inside the file too.
    bool String(quint64 Pos, QByteArray &Out) const
    {
        quint32 Len, Off;
        if (!U32(Pos, Len) || !U32(Pos + 4, Off))
            return false;
        // The sum is taken in 64 bits and the size test comes first, because Data.at needs an
        // index inside the array.
        if (quint64(Off) + Len + 1 > quint64(Data.size()) || Data.at(qsizetype(Off) + Len) != '\0')
            return false;
        Out = Data.mid(qsizetype(Off), qsizetype(Len));
        return true;
    }
};

bool Fail(QString *Error, const QString &Msg)
{
    if (Error)
        *Error = Msg;
    return false;
}

} // namespace

bool TMoFile::LoadFromFile(const QString &FileName, QString *Error)
{
    FEntries.clear();
    QFile F;
    QString Why0;
    if (!OpenRegularFile(F, FileName, &Why0))
        return Fail(Error, QStringLiteral("Cannot open language file %1: %2").arg(FileName, Why0));
    if (F.size() > MaxFileSize)
        return Fail(Error, QStringLiteral("Language file %1 is too large").arg(FileName));
    // Asking for one byte more than the limit reveals a file that holds more than its reported
    // size.
    const QByteArray Data = F.read(MaxFileSize + 1);
    if (Data.size() > MaxFileSize)
        return Fail(Error, QStringLiteral("Language file %1 is too large").arg(FileName));
    QString Why;
    if (!LoadFromData(Data, &Why))
        return Fail(Error, QStringLiteral("Language file %1 is not valid: %2").arg(FileName, Why));
    return true;
}

bool TMoFile::LoadFromData(const QByteArray &Data, QString *Error)
{
    FEntries.clear();
    // The header fields read below end at byte 20, so after this test those U32 calls cannot fail
    // and their results need no check.
    if (Data.size() < 28)
        return Fail(Error, QStringLiteral("too short for a catalogue header"));
    quint32 Magic = 0;
    TReader R{Data, false};
    R.U32(0, Magic);
    if (Magic != MoMagic) {
        R.Swap = true;
        R.U32(0, Magic);
        if (Magic != MoMagic)
            return Fail(Error, QStringLiteral("not a gettext catalogue"));
    }
    quint32 Revision, Count, OrigTable, TransTable;
    R.U32(4, Revision);
    R.U32(8, Count);
    R.U32(12, OrigTable);
    R.U32(16, TransTable);
    // The upper 16 bits are the major revision and the lower 16 the minor: 0x00010001 is major 1
    // and accepted, 0x00020000 is refused.
    if ((Revision >> 16) > 1)
        return Fail(Error, QStringLiteral("unknown catalogue revision %1").arg(Revision >> 16));
    // Each string needs an 8-byte table entry and its NUL, which bounds Count.
    if (quint64(Count) * 8 > quint64(Data.size()) || quint64(OrigTable) + quint64(Count) * 8 > quint64(Data.size())
        || quint64(TransTable) + quint64(Count) * 8 > quint64(Data.size()))
        return Fail(Error, QStringLiteral("string tables lie outside the file"));

    QByteArray Charset; // empty: UTF-8
    // A fresh decoder per string, so a broken sequence cannot run into the next.
    auto Decode = [&Charset](const QByteArray &B) {
        if (Charset.isEmpty())
            return QString::fromUtf8(B);
        QStringDecoder D(Charset.constData());
        return D.isValid() ? QString(D(B)) : QString::fromUtf8(B);
    };
    // Kept undecoded, because the entry that names the character set is recognised by its empty
    // original only while the table is being read.
    std::vector<std::pair<QByteArray, QByteArray>> Raw;
    Raw.reserve(Count);
    for (quint32 i = 0; i < Count; ++i) {
        QByteArray Orig, Trans;
        if (!R.String(quint64(OrigTable) + quint64(i) * 8, Orig) || !R.String(quint64(TransTable) + quint64(i) * 8, Trans))
            return Fail(Error, QStringLiteral("string %1 lies outside the file").arg(i));
        if (Orig.isEmpty()) {
            // The header names the catalogue's character set.
            static const QRegularExpression CharsetRe(QStringLiteral("charset=([A-Za-z0-9_.:-]+)"));
            const auto M = CharsetRe.match(QString::fromLatin1(Trans));
            if (M.hasMatch()) {
                const QByteArray Name = M.captured(1).toLatin1();
                // Charset stays empty for UTF-8 and for a name QStringDecoder does not know, and
                // Decode then reads the strings as UTF-8.
                if (Name.compare("utf-8", Qt::CaseInsensitive) != 0 && QStringDecoder(Name.constData()).isValid())
                    Charset = Name;
            }
            continue;
        }
        Raw.emplace_back(std::move(Orig), std::move(Trans));
    }
    for (auto &[Orig, Trans] : Raw) {
        // Plural entries hold their forms separated by NUL: keep the first.
        const qsizetype OrigNul = Orig.indexOf('\0');
        if (OrigNul >= 0)
            Orig.truncate(OrigNul);
        const qsizetype TransNul = Trans.indexOf('\0');
        if (TransNul >= 0)
            Trans.truncate(TransNul);
        // Tested after the cut at NUL, so a plural entry whose first form is empty is dropped as
        // well.
        if (Trans.isEmpty())
            continue;
        TMoEntry E;
        // Byte 4 separates a context from its text: "menu", byte 4, "Open" gives Context "menu"
        // and Id "Open".
        const qsizetype Eot = Orig.indexOf('\x04');
        if (Eot >= 0) {
            E.Context = Decode(Orig.left(Eot));
            E.Id = Decode(Orig.mid(Eot + 1));
        } else {
            E.Id = Decode(Orig);
        }
        E.Translation = Decode(Trans);
        FEntries.push_back(std::move(E));
    }
    return true;
}
