#include "metadata/ReaderHelpers.h"

#include <QLocale>
#include <QStringDecoder>

#include <algorithm>

namespace {

struct CodePageName {
    const char *normalized;
    const char *decoder;
};

// Normalised code-page names and the converter each one uses.
const CodePageName kCodePages[] = {
    {"iso88591", "ISO-8859-1"},   {"iso88592", "ISO-8859-2"},   {"iso88593", "ISO-8859-3"},
    {"iso88594", "ISO-8859-4"},   {"iso88595", "ISO-8859-5"},   {"iso88597", "ISO-8859-7"},
    {"iso88599", "ISO-8859-9"},   {"iso885910", "ISO-8859-10"}, {"iso885913", "ISO-8859-13"},
    {"iso885914", "ISO-8859-14"}, {"iso885915", "ISO-8859-15"}, {"iso885916", "ISO-8859-16"},
    {"cp1250", "windows-1250"},   {"cp1251", "windows-1251"},   {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},   {"cp1254", "windows-1254"},   {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},   {"cp1257", "windows-1257"},   {"cp1258", "windows-1258"},
    {"cp437", "IBM437"},          {"cp850", "IBM850"},          {"cp852", "IBM852"},
    {"cp865", "IBM865"},          {"cp866", "IBM866"},          {"cp874", "windows-874"},
    {"cp936", "GBK"},             {"cp950", "Big5"},            {"cp949", "windows-949"},
    {"cp932", "Shift_JIS"},       {"koi8r", "KOI8-R"},          {"macintosh", "macintosh"},
};

// Converter names tried in turn when the ICU name of the table is unknown.
const char *fallbackFor(const char *decoder)
{
    if (qstrcmp(decoder, "windows-949") == 0)
        return "EUC-KR";
    if (qstrcmp(decoder, "windows-874") == 0)
        return "TIS-620";
    return "ISO-8859-1";
}

QString &sysDecoderName()
{
    static QString name;
    return name;
}

bool decoderKnown(const char *name)
{
    return QStringDecoder(name).isValid();
}

void ensureInit()
{
    if (sysDecoderName().isEmpty())
        ReaderHelpersInit();
}

QString decodeWith(const char *name, QByteArrayView bytes)
{
    QStringDecoder dec(name, QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    return dec.decode(bytes);
}

} // namespace

void SetSysCodePage(const QString &normalizedName)
{
    const QByteArray n = normalizedName.toLatin1();
    const char *decoder = "ISO-8859-1";
    for (const auto &cp : kCodePages)
        if (n == cp.normalized) {
            decoder = cp.decoder;
            break;
        }
    if (!decoderKnown(decoder))
        decoder = fallbackFor(decoder);
    sysDecoderName() = QString::fromLatin1(decoder);
}

QString SysCodePageForLocale(const QString &localeName)
{
    const QLocale loc(localeName);
    switch (loc.language()) {
    case QLocale::Russian: case QLocale::Ukrainian: case QLocale::Belarusian:
    case QLocale::Bulgarian: case QLocale::Macedonian: case QLocale::Kazakh:
    case QLocale::Kyrgyz: case QLocale::Tatar: case QLocale::Mongolian:
    case QLocale::Bashkir: case QLocale::Tajik:
        return QStringLiteral("cp1251");
    case QLocale::Serbian:
        return loc.script() == QLocale::LatinScript ? QStringLiteral("cp1250") : QStringLiteral("cp1251");
    case QLocale::Polish: case QLocale::Czech: case QLocale::Slovak: case QLocale::Hungarian:
    case QLocale::Slovenian: case QLocale::Croatian: case QLocale::Romanian:
    case QLocale::Albanian: case QLocale::Bosnian:
        return QStringLiteral("cp1250");
    case QLocale::Greek:
        return QStringLiteral("cp1253");
    case QLocale::Turkish: case QLocale::Azerbaijani:
        return QStringLiteral("cp1254");
    case QLocale::Hebrew: case QLocale::Yiddish:
        return QStringLiteral("cp1255");
    case QLocale::Arabic: case QLocale::Persian: case QLocale::Urdu:
        return QStringLiteral("cp1256");
    case QLocale::Estonian: case QLocale::Latvian: case QLocale::Lithuanian:
        return QStringLiteral("cp1257");
    case QLocale::Vietnamese:
        return QStringLiteral("cp1258");
    case QLocale::Thai:
        return QStringLiteral("cp874");
    case QLocale::Japanese:
        return QStringLiteral("cp932");
    case QLocale::Korean:
        return QStringLiteral("cp949");
    case QLocale::Chinese: {
        const bool traditional = loc.script() == QLocale::TraditionalHanScript
            || loc.territory() == QLocale::Taiwan || loc.territory() == QLocale::HongKong
            || loc.territory() == QLocale::Macao;
        return traditional ? QStringLiteral("cp950") : QStringLiteral("cp936");
    }
    default:
        return QStringLiteral("cp1252");
    }
}

void ReaderHelpersInit()
{
    SetSysCodePage(SysCodePageForLocale(QLocale::system().name()));
}

QString SysCodePageDecoderName()
{
    ensureInit();
    return sysDecoderName();
}

QString SysCPToUTF8(QByteArrayView bytes)
{
    ensureInit();
    return decodeWith(sysDecoderName().toLatin1().constData(), bytes);
}

QString DecodeMetaText(QByteArrayView bytes, TMetaTextEncoding encoding)
{
    switch (encoding) {
    case TMetaTextEncoding::Utf8:
        return QString::fromUtf8(bytes);
    case TMetaTextEncoding::Ascii: {
        QString s(bytes.size(), Qt::Uninitialized);
        QChar *out = s.data();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            out[i] = b < 0x80 ? QChar(b) : QChar(u'?');
        }
        return s;
    }
    case TMetaTextEncoding::Latin1:
        return QString::fromLatin1(bytes);
    case TMetaTextEncoding::SysCP:
        return SysCPToUTF8(bytes);
    case TMetaTextEncoding::MacRoman:
        return decodeWith("macintosh", bytes);
    }
    return {};
}

void StreamSkip(TByteReader &stream, std::int64_t count)
{
    if (count == 0)
        return;
    const std::int64_t pos = stream.Position();
    std::int64_t target;
    if (count > 0)
        target = count > stream.Size() - pos ? stream.Size() : pos + count;
    else
        target = count <= -pos ? 0 : pos + count;
    stream.Seek(target);
}

bool StreamAtEnd(const TByteReader &stream)
{
    return stream.AtEnd();
}

QByteArray ReadRawString(TByteReader &stream, std::int64_t count)
{
    return stream.ReadBytes(count);
}

QString ReadSysCPString(TByteReader &stream, std::int64_t count)
{
    return SysCPToUTF8(stream.ReadBytes(count));
}

QString ReadMacRomanString(TByteReader &stream, std::int64_t count)
{
    return DecodeMetaText(stream.ReadBytes(count), TMetaTextEncoding::MacRoman);
}

QString ReadAsciiString(TByteReader &stream, std::int64_t count)
{
    return DecodeMetaText(stream.ReadBytes(count), TMetaTextEncoding::Ascii);
}

QString ReadUTF8String(TByteReader &stream, std::int64_t count)
{
    return QString::fromUtf8(stream.ReadBytes(count));
}

namespace {

// A dangling odd byte becomes a replacement character rather than vanishing.
QString decodeUtf16(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    QStringDecoder dec(encoding, QStringConverter::Flag::Stateless);
    const qsizetype even = bytes.size() & ~qsizetype(1);
    QString s = dec.decode(QByteArrayView(bytes).first(even));
    if (even != bytes.size())
        s.append(QChar::ReplacementCharacter);
    return s;
}

} // namespace

QString ReadUTF16LEString(TByteReader &stream, std::int64_t count)
{
    return decodeUtf16(stream.ReadBytes(count), QStringConverter::Utf16LE);
}

QString ReadUTF16BEString(TByteReader &stream, std::int64_t count)
{
    return decodeUtf16(stream.ReadBytes(count), QStringConverter::Utf16BE);
}

QString ReadUTF16WithBOM(TByteReader &stream, std::int64_t count)
{
    if (count < 2 || stream.Remaining() < 2)
        return ReadUTF16LEString(stream, count);
    const std::uint8_t b0 = stream.ReadU8();
    const std::uint8_t b1 = stream.ReadU8();
    if (b0 == 0xFE && b1 == 0xFF)
        return ReadUTF16BEString(stream, count - 2);
    if (b0 == 0xFF && b1 == 0xFE)
        return ReadUTF16LEString(stream, count - 2);
    stream.Skip(-2);
    return ReadUTF16LEString(stream, count);
}

QString ReadZString(TByteReader &stream, TMetaTextEncoding encoding)
{
    // Scans in chunks for the terminator, then reads the text in one go.
    const std::int64_t start = stream.Position();
    std::int64_t len = 0;
    bool terminated = false;
    while (!stream.AtEnd()) {
        const QByteArrayView chunk = stream.Peek(64 * 1024);
        const qsizetype zero = chunk.indexOf('\0');
        if (zero >= 0) {
            len += zero;
            terminated = true;
            break;
        }
        len += chunk.size();
        stream.Skip(chunk.size());
    }
    stream.Seek(start);
    const QByteArray bytes = stream.ReadBytes(len);
    if (terminated)
        stream.Skip(1);
    return DecodeMetaText(bytes, encoding);
}

QString ReadZStringUTF8(TByteReader &stream)
{
    return ReadZString(stream, TMetaTextEncoding::Utf8);
}

QString ReadZStringAscii(TByteReader &stream)
{
    return ReadZString(stream, TMetaTextEncoding::Ascii);
}
