#pragma once

// Stream routines every metadata reader uses to move in a stream and to read
// texts in the encodings metadata comes in. Fixed-count text reads never fail
// on short data: they take what is there and stop at the end.
//
// 8-bit texts without a declared encoding use the "system code page": on
// Linux the Windows code page of the locale's language (cp1251 for Cyrillic
// languages, cp932 for Japanese, ...), Windows-1252 for every other language.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>

#include "metadata/ByteReader.h"

enum class TMetaTextEncoding {
    Utf8,
    Ascii,     // US-ASCII: bytes above 127 become '?'
    Latin1,    // ISO 8859-1
    SysCP,     // the system code page below
    MacRoman,  // Mac OS Roman
};

// Chooses the system code page from the locale's language, once per process.
void ReaderHelpersInit();
// Sets the system code page from a normalised name ("cp1252", "iso88592",
// "koi8r", "macintosh", ...; lower case, no separators). Unlisted names give
// ISO 8859-1.
void SetSysCodePage(const QString &normalizedName);
// The normalised name of the code page chosen for a locale language.
QString SysCodePageForLocale(const QString &localeName);
// The converter name now in use (a name QStringDecoder knows).
QString SysCodePageDecoderName();

// Decodes bytes; invalid sequences become replacement characters.
QString DecodeMetaText(QByteArrayView bytes, TMetaTextEncoding encoding);
QString SysCPToUTF8(QByteArrayView bytes);

// Moves by count from the current position (negative moves back), stopping
// at the stream's start or end; 0 does nothing.
void StreamSkip(TByteReader &stream, std::int64_t count);
bool StreamAtEnd(const TByteReader &stream);

QString ReadSysCPString(TByteReader &stream, std::int64_t count);
// The bytes unconverted (identifiers, texts already in UTF-8).
QByteArray ReadRawString(TByteReader &stream, std::int64_t count);
QString ReadMacRomanString(TByteReader &stream, std::int64_t count);
QString ReadAsciiString(TByteReader &stream, std::int64_t count);
QString ReadUTF8String(TByteReader &stream, std::int64_t count);
QString ReadUTF16LEString(TByteReader &stream, std::int64_t count);
QString ReadUTF16BEString(TByteReader &stream, std::int64_t count);
// count includes the 2-byte mark: FE FF big-endian, FF FE little-endian,
// anything else is put back and all count bytes read little-endian.
QString ReadUTF16WithBOM(TByteReader &stream, std::int64_t count);

// A zero-terminated text: the bytes up to a zero byte or the stream's end;
// the terminator, when there is one, is consumed.
QString ReadZString(TByteReader &stream, TMetaTextEncoding encoding);
QString ReadZStringUTF8(TByteReader &stream);
QString ReadZStringAscii(TByteReader &stream);
