/*
 * Turns metadata bytes of various encodings into QString and moves within a TByteReader. The Read
 * functions fetch bytes from the stream and pass them to a decoder; most 8-bit texts go through
 * DecodeMetaText. Bytes of undeclared encoding use one process-wide converter name, which is
 * either set through SetSysCodePage or derived from the system locale on first use. An unavailable
 * converter leads to a substitute and in the end to ISO 8859-1, so decoding still gives text.
 */
#include "metadata/ReaderHelpers.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Normalized is the lookup key and is compared exactly, so "cp1251" matches but "CP1251" does not.
// Decoder is the name given to QStringDecoder; names outside Qt's built-in encodings work only
// when Qt has ICU support.
struct CodePageName
{
    const char *Normalized;
    const char *Decoder;
};

// Normalised code-page names and the converter each one uses.
const CodePageName CodePages[] = {
    {"iso88591", "ISO-8859-1"},
    {"iso88592", "ISO-8859-2"},
    {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},
    {"iso88595", "ISO-8859-5"},
    {"iso88597", "ISO-8859-7"},
    {"iso88599", "ISO-8859-9"},
    {"iso885910", "ISO-8859-10"},
    {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"},
    {"iso885915", "ISO-8859-15"},
    {"iso885916", "ISO-8859-16"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp437", "IBM437"},
    {"cp850", "IBM850"},
    {"cp852", "IBM852"},
    {"cp865", "IBM865"},
    {"cp866", "IBM866"},
    {"cp874", "windows-874"},
    {"cp936", "GBK"},
    {"cp950", "Big5"},
    {"cp949", "windows-949"},
    {"cp932", "Shift_JIS"},
    {"koi8r", "KOI8-R"},
    {"macintosh", "macintosh"},
};

// Converter names tried in turn when the ICU name of the table is unknown.
const char *FallbackFor(const char *Decoder)
{
    if (qstrcmp(Decoder, "windows-949") == 0)
        return "EUC-KR";
    if (qstrcmp(Decoder, "windows-874") == 0)
        return "TIS-620";
    return "ISO-8859-1";
}

// Holds the shared converter name. Empty means not chosen yet, which is what EnsureInit tests, so
// a code page set before the first decoding is kept.
QString &SysDecoderName()
{
    static QString name;
    return name;
}

bool DecoderKnown(const char *Name)
{
    return QStringDecoder(Name).isValid();
}

void EnsureInit()
{
    if (SysDecoderName().isEmpty())
        ReaderHelpersInit();
}

QString DecodeWith(const char *Name, QByteArrayView Bytes)
{
    // Stateless, because each call gets a complete text: a sequence cut off at the end is an error
    // now, not a start to be continued by a later call.
    QStringDecoder dec(Name, QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(Bytes);
    return dec.decode(Bytes);
}

}  // namespace

void SetSysCodePage(const QString &NormalizedName)
{
    const QByteArray n = NormalizedName.toLatin1();
    const char *decoder = "ISO-8859-1";
    for (const auto &cp : CodePages)
        if (n == cp.Normalized) {
            decoder = cp.Decoder;
            break;
        }
    // The substitute is not tested here; if it is unknown too, DecodeWith falls back to Latin-1.
    if (!DecoderKnown(decoder))
        decoder = FallbackFor(decoder);
    SysDecoderName() = QString::fromLatin1(decoder);
}

// Each name returned must be a key of CodePages, otherwise SetSysCodePage would silently select
// ISO-8859-1. A locale name that QLocale does not recognise becomes the C locale and ends in the
// default, cp1252.
QString SysCodePageForLocale(const QString &LocaleName)
{
    const QLocale loc(LocaleName);
    switch (loc.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
    case QLocale::Kyrgyz:
    case QLocale::Tatar:
    case QLocale::Mongolian:
    case QLocale::Bashkir:
    case QLocale::Tajik: return QStringLiteral("cp1251");
    case QLocale::Serbian:
        // Serbian is written in two scripts: "sr_Latn_RS" gives cp1250, while "sr_RS" resolves to
        // Cyrillic and gives cp1251.
        return loc.script() == QLocale::LatinScript ? QStringLiteral("cp1250") : QStringLiteral("cp1251");
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
    case QLocale::Albanian:
    case QLocale::Bosnian: return QStringLiteral("cp1250");
    case QLocale::Greek: return QStringLiteral("cp1253");
    case QLocale::Turkish:
    case QLocale::Azerbaijani: return QStringLiteral("cp1254");
    case QLocale::Hebrew:
    case QLocale::Yiddish: return QStringLiteral("cp1255");
    case QLocale::Arabic:
    case QLocale::Persian:
    case QLocale::Urdu: return QStringLiteral("cp1256");
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian: return QStringLiteral("cp1257");
    case QLocale::Vietnamese: return QStringLiteral("cp1258");
    case QLocale::Thai: return QStringLiteral("cp874");
    case QLocale::Japanese: return QStringLiteral("cp932");
    case QLocale::Korean: return QStringLiteral("cp949");
    case QLocale::Chinese: {
        // The territory is tested besides the script, so Taiwan, Hong Kong and Macao select cp950
        // even when the script alone would not.
        const bool traditional = loc.script() == QLocale::TraditionalHanScript || loc.territory() == QLocale::Taiwan
            || loc.territory() == QLocale::HongKong || loc.territory() == QLocale::Macao;
        return traditional ? QStringLiteral("cp950") : QStringLiteral("cp936");
    }
    default: return QStringLiteral("cp1252");
    }
}

void ReaderHelpersInit()
{
    SetSysCodePage(SysCodePageForLocale(QLocale::system().name()));
}

QString SysCodePageDecoderName()
{
    EnsureInit();
    return SysDecoderName();
}

QString SysCPToUTF8(QByteArrayView Bytes)
{
    EnsureInit();
    return DecodeWith(SysDecoderName().toLatin1().constData(), Bytes);
}

QString DecodeMetaText(QByteArrayView Bytes, TMetaTextEncoding Encoding)
{
    switch (Encoding) {
    case TMetaTextEncoding::Utf8: return QString::fromUtf8(Bytes);
    case TMetaTextEncoding::Ascii: {
        // The string starts uninitialised, so the loop must write each position; one byte gives
        // exactly one character.
        QString s(Bytes.size(), Qt::Uninitialized);
        QChar *out = s.data();
        for (qsizetype i = 0; i < Bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(Bytes[i]);
            out[i] = b < 0x80 ? QChar(b) : QChar(u'?');
        }
        return s;
    }
    case TMetaTextEncoding::Latin1: return QString::fromLatin1(Bytes);
    case TMetaTextEncoding::SysCP: return SysCPToUTF8(Bytes);
    case TMetaTextEncoding::MacRoman: return DecodeWith("macintosh", Bytes);
    }
    return {};
}

void StreamSkip(TByteReader &Stream, std::int64_t Count)
{
    if (Count == 0)
        return;
    // The distance is compared with the room left before anything is added, so a huge Count cannot
    // overflow. In a stream of 100 bytes at position 90, a Count of 20 exceeds the 10 left and
    // goes to 100, and -95 is below -90 and goes to 0.
    const std::int64_t pos = Stream.Position();
    std::int64_t target;
    if (Count > 0)
        target = Count > Stream.Size() - pos ? Stream.Size() : pos + Count;
    else
        target = Count <= -pos ? 0 : pos + Count;
    Stream.Seek(target);
}

bool StreamAtEnd(const TByteReader &Stream)
{
    return Stream.AtEnd();
}

QByteArray ReadRawString(TByteReader &Stream, std::int64_t Count)
{
    return Stream.ReadBytes(Count);
}

QString ReadSysCPString(TByteReader &Stream, std::int64_t Count)
{
    return SysCPToUTF8(Stream.ReadBytes(Count));
}

QString ReadMacRomanString(TByteReader &Stream, std::int64_t Count)
{
    return DecodeMetaText(Stream.ReadBytes(Count), TMetaTextEncoding::MacRoman);
}

QString ReadAsciiString(TByteReader &Stream, std::int64_t Count)
{
    return DecodeMetaText(Stream.ReadBytes(Count), TMetaTextEncoding::Ascii);
}

QString ReadUTF8String(TByteReader &Stream, std::int64_t Count)
{
    return QString::fromUtf8(Stream.ReadBytes(Count));
}

namespace {

// A dangling odd byte becomes a replacement character rather than vanishing.
QString DecodeUtf16(const QByteArray &Bytes, QStringConverter::Encoding Encoding)
{
    QStringDecoder dec(Encoding, QStringConverter::Flag::Stateless);
    // Clearing the lowest bit rounds down to whole 2-byte units: of 5 bytes, 4 are decoded as two
    // units and the fifth gives U+FFFD.
    const qsizetype even = Bytes.size() & ~qsizetype(1);
    QString s = dec.decode(QByteArrayView(Bytes).first(even));
    if (even != Bytes.size())
        s.append(QChar::ReplacementCharacter);
    return s;
}

}  // namespace

QString ReadUTF16LEString(TByteReader &Stream, std::int64_t Count)
{
    return DecodeUtf16(Stream.ReadBytes(Count), QStringConverter::Utf16LE);
}

QString ReadUTF16BEString(TByteReader &Stream, std::int64_t Count)
{
    return DecodeUtf16(Stream.ReadBytes(Count), QStringConverter::Utf16BE);
}

QString ReadUTF16WithBOM(TByteReader &Stream, std::int64_t Count)
{
    // Without two bytes to look at there can be no mark, so the short rest goes straight to the
    // little-endian reader, which copes with it.
    if (Count < 2 || Stream.Remaining() < 2)
        return ReadUTF16LEString(Stream, Count);
    const std::uint8_t b0 = Stream.ReadU8();
    const std::uint8_t b1 = Stream.ReadU8();
    // The mark is already consumed and counts towards Count: a Count of 10 leaves 8 bytes of text.
    if (b0 == 0xFE && b1 == 0xFF)
        return ReadUTF16BEString(Stream, Count - 2);
    if (b0 == 0xFF && b1 == 0xFE)
        return ReadUTF16LEString(Stream, Count - 2);
    Stream.Skip(-2);
    return ReadUTF16LEString(Stream, Count);
}

// Measures first and reads second: len adds up over the chunks, so a text may span several of
// them. For "abc" and a zero byte len is 3, and the stream ends 4 bytes past the start.
QString ReadZString(TByteReader &Stream, TMetaTextEncoding Encoding)
{
    // Scans in chunks for the terminator, then reads the text in one go.
    const std::int64_t start = Stream.Position();
    std::int64_t len = 0;
    bool terminated = false;
    while (!Stream.AtEnd()) {
        const QByteArrayView chunk = Stream.Peek(64 * 1024);
        const qsizetype zero = chunk.indexOf('\0');
        if (zero >= 0) {
            len += zero;
            terminated = true;
            break;
        }
        len += chunk.size();
        Stream.Skip(chunk.size());
    }
    // The scan has moved the position past each chunk without a zero, so it must return to the
    // start before the text is read.
    Stream.Seek(start);
    const QByteArray bytes = Stream.ReadBytes(len);
    // Only a terminator that was found may be skipped; a text ended by the stream's end has none.
    if (terminated)
        Stream.Skip(1);
    return DecodeMetaText(bytes, Encoding);
}

QString ReadZStringUTF8(TByteReader &Stream)
{
    return ReadZString(Stream, TMetaTextEncoding::Utf8);
}

QString ReadZStringAscii(TByteReader &Stream)
{
    return ReadZString(Stream, TMetaTextEncoding::Ascii);
}
