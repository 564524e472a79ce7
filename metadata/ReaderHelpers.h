#pragma once

// Stream routines every metadata reader uses to move in a stream and to read
// texts in the encodings metadata comes in. Fixed-count text reads never fail
// on short data: they take what is there and stop at the end.
//
// 8-bit texts without a declared encoding use the "system code page": on
// Linux the Windows code page of the locale's language (cp1251 for Cyrillic
// languages, cp932 for Japanese, ...), Windows-1252 for every other language.

#include "metadata/ByteReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

enum class TMetaTextEncoding
{
    Utf8,
    Ascii,  // US-ASCII: bytes above 127 become '?'
    Latin1,  // ISO 8859-1
    SysCP,  // the system code page below
    MacRoman,  // Mac OS Roman
};

// Chooses the system code page from the locale's language, once per process.
void ReaderHelpersInit();
// Sets the system code page from a normalised name ("cp1252", "iso88592",
// "koi8r", "macintosh", ...; lower case, no separators). Unlisted names give
// ISO 8859-1.
void SetSysCodePage(const QString &NormalizedName);
// The normalised name of the code page chosen for a locale language.
QString SysCodePageForLocale(const QString &LocaleName);
// The converter name now in use (a name QStringDecoder knows).
QString SysCodePageDecoderName();

// Decodes bytes; invalid sequences become replacement characters.
QString DecodeMetaText(QByteArrayView Bytes, TMetaTextEncoding Encoding);
QString SysCPToUTF8(QByteArrayView Bytes);

// Moves by count from the current position (negative moves back), stopping
// at the stream's start or end; 0 does nothing.
void StreamSkip(TByteReader &Stream, std::int64_t Count);
bool StreamAtEnd(const TByteReader &Stream);

QString ReadSysCPString(TByteReader &Stream, std::int64_t Count);
// The bytes unconverted (identifiers, texts already in UTF-8).
QByteArray ReadRawString(TByteReader &Stream, std::int64_t Count);
QString ReadMacRomanString(TByteReader &Stream, std::int64_t Count);
QString ReadAsciiString(TByteReader &Stream, std::int64_t Count);
QString ReadUTF8String(TByteReader &Stream, std::int64_t Count);
QString ReadUTF16LEString(TByteReader &Stream, std::int64_t Count);
QString ReadUTF16BEString(TByteReader &Stream, std::int64_t Count);
// count includes the 2-byte mark: FE FF big-endian, FF FE little-endian,
// anything else is put back and all count bytes read little-endian.
QString ReadUTF16WithBOM(TByteReader &Stream, std::int64_t Count);

// A zero-terminated text: the bytes up to a zero byte or the stream's end;
// the terminator, when there is one, is consumed.
QString ReadZString(TByteReader &Stream, TMetaTextEncoding Encoding);
QString ReadZStringUTF8(TByteReader &Stream);
QString ReadZStringAscii(TByteReader &Stream);
