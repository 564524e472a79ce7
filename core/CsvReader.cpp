/*
 * Turns the bytes of a CSV file into rows of fields and hands such rows to the items of a batch
 * list. ReadCsvFile runs the chain: LoadCsvText reads under the size cap, DecodeCsvText checks and
 * converts the bytes, ParseCsv splits the text. AssignCsvValues is a separate step for the caller.
 * No state is kept between calls; settings and limits are passed in, and failures come back as a
 * message. A failed load or decode leaves the text empty, while a failed parse keeps its finished
 * rows.
 */
#include "core/CsvReader.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/lang.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString At(qint64 Offset)
{
    return QStringLiteral(" (byte %1)").arg(Offset);
}

QString ChooseHint()
{
    return QStringLiteral(" Choose the file's encoding under \"File encoding\".");
}

// Offset of the first byte that does not belong to well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included); -1 when
// all is well.
qint64 FirstInvalidUtf8(const QByteArray &Data, qint64 From)
{
    const auto *P = reinterpret_cast<const unsigned char *>(Data.constData());
    const qint64 N = Data.size();
    qint64 I = From;
    while (I < N) {
        const unsigned char C = P[I];
        if (C < 0x80) {
            ++I;
            continue;
        }
        int More = 0;
        // Min is the smallest code point that needs this many bytes; a lower result means an
        // overlong form.
        unsigned Min = 0;
        unsigned Cp = 0;
        if ((C & 0xE0) == 0xC0) {
            More = 1;
            Min = 0x80;
            Cp = C & 0x1F;
        } else if ((C & 0xF0) == 0xE0) {
            More = 2;
            Min = 0x800;
            Cp = C & 0x0F;
        } else if ((C & 0xF8) == 0xF0) {
            More = 3;
            Min = 0x10000;
            Cp = C & 0x07;
        } else {
            // A continuation byte (80 to BF) or a byte from F8 up cannot begin a character.
            return I;
        }
        for (int K = 1; K <= More; ++K) {
            // A sequence cut off by the end of the data is reported at its lead byte, like one
            // with a wrong continuation byte.
            if (I + K >= N || (P[I + K] & 0xC0) != 0x80)
                return I;
            Cp = (Cp << 6) | (P[I + K] & 0x3F);
        }
        // Worked: E2 82 AC gives 2, then 0x82, then 0x20AC, which is not below 0x800 and passes.
        // C0 AF gives 0x2F, below 0x80, and ED A0 80 gives 0xD800, a surrogate; both are refused.
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
            return I;
        I += More + 1;
    }
    return -1;
}

bool HasNul(const QString &Text, qsizetype &Where)
{
    Where = Text.indexOf(QChar(u'\0'));
    return Where >= 0;
}

}  // namespace

QStringList CsvEncodingNames()
{
    // The order has to agree with the cases of CsvEncodingFromIndex, because a choice is passed on
    // as its index.
    return {QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("ANSI"), QStringLiteral("ASCII")};
}

TCsvEncoding CsvEncodingFromIndex(int Index)
{
    switch (Index) {
    case 1: return TCsvEncoding::Utf16LE;
    case 2: return TCsvEncoding::Ansi;
    case 3: return TCsvEncoding::Ascii;
    default: return TCsvEncoding::Utf8;
    }
}

bool DecodeCsvText(const QByteArray &Data, TCsvEncoding Encoding, QString &Text, QString &Error)
{
    Text.clear();
    Error.clear();
    switch (Encoding) {
    case TCsvEncoding::Utf8: {
        const qint64 Start = Data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        // The scan starts after the mark but counts from the start of the data, so the offset in
        // the message is the offset in the file.
        const qint64 Bad = FirstInvalidUtf8(Data, Start);
        if (Bad >= 0) {
            Error = QStringLiteral("The file is not valid UTF-8 text") + At(Bad) + QLatin1Char('.') + ChooseHint();
            return false;
        }
        // fromUtf8 would silently put replacement characters in place of bad bytes, hence the
        // check before it.
        Text = QString::fromUtf8(Data.constData() + Start, Data.size() - Start);
        break;
    }
    case TCsvEncoding::Utf16LE: {
        const qint64 Start = Data.startsWith("\xFF\xFE") ? 2 : 0;
        if ((Data.size() - Start) % 2 != 0) {
            Error = QStringLiteral("The file is not UTF-16 text: its length is odd.") + ChooseHint();
            return false;
        }
        // Built unit by unit: the converter lets lone surrogates through.
        const auto *B = reinterpret_cast<const unsigned char *>(Data.constData()) + Start;
        const qsizetype Units = (Data.size() - Start) / 2;
        Text.resize(Units);
        QChar *Out = Text.data();
        // Low byte first: the bytes AC 20 become 0x20AC.
        for (qsizetype I = 0; I < Units; ++I)
            Out[I] = QChar(char16_t(B[2 * I] | (B[2 * I + 1] << 8)));
        for (qsizetype I = 0; I < Units; ++I) {
            const QChar C = Out[I];
            // A high surrogate directly followed by a low one is one character, so both are passed
            // over. Any other surrogate is an error: unit 3 after a byte-order mark is reported as
            // byte 2 + 2 * 3 = 8.
            const bool Paired = C.isHighSurrogate() && I + 1 < Units && Out[I + 1].isLowSurrogate();
            if (Paired) {
                ++I;
            } else if (C.isSurrogate()) {
                Error = QStringLiteral("The file is not valid UTF-16 text") + At(Start + 2 * I) + QLatin1Char('.')
                    + ChooseHint();
                Text.clear();
                return false;
            }
        }
        break;
    }
    case TCsvEncoding::Ansi: {
        QStringDecoder Decoder("windows-1252", QStringConverter::Flag::Stateless);
        // QStringDecoder has no windows-1252 of its own and relies on ICU for it, so the name can
        // be unknown at run time.
        if (!Decoder.isValid()) {
            Error = QStringLiteral("The encoding windows-1252 is not available.");
            return false;
        }
        Text = Decoder.decode(Data);
        if (Decoder.hasError()) {
            Error = QStringLiteral("The file is not windows-1252 text.") + ChooseHint();
            Text.clear();
            return false;
        }
        break;
    }
    case TCsvEncoding::Ascii: {
        // fromLatin1 accepts every byte value, so bytes above 7F have to be caught here.
        for (qint64 I = 0; I < Data.size(); ++I)
            if (static_cast<unsigned char>(Data.at(I)) > 0x7F) {
                Error = QStringLiteral("The file is not ASCII text") + At(I) + QLatin1Char('.') + ChooseHint();
                return false;
            }
        Text = QString::fromLatin1(Data);
        break;
    }
    }
    // A NUL is never part of a name or a value; it mostly means UTF-16 read as 8-bit text.
    qsizetype Nul = -1;
    // The 7-bit check lets the bytes 41 00 3B 00 pass, so it takes this test to refuse them.
    if (HasNul(Text, Nul)) {
        Error = QStringLiteral("The file holds NUL characters, so it is not text in this encoding.") + ChooseHint();
        Text.clear();
        return false;
    }
    return true;
}

TCsvResult ParseCsv(const QString &Text, const TCsvOptions &Options)
{
    TCsvResult Result;
    const QChar Delim = Options.Delimiter.isNull() ? QChar(QLatin1Char(';')) : Options.Delimiter;
    const QChar Quote = Options.Quote;
    // If both settings name the same character, it acts as the delimiter and quoting is off.
    const bool Quoting = !Quote.isNull() && Quote != Delim;
    const int MaxFields = Options.Limits.MaxFields;
    const QChar *P = Text.constData();
    const qsizetype N = Text.size();

    qsizetype I = 0;
    int Line = 1;  // the line of the file the current row starts on
    QStringList Row;
    QString Field;
    auto TooMany = [&](qsizetype Count) {
        Result.Error
            = FormatText(LangText("msg_error_toomanycolumns"), {QString::number(Count), QString::number(MaxFields)});
    };

    while (I < N) {
        // One row.
        const int RowLine = Line;
        // A line holding just blanks is not empty in this sense and gives a row of one field.
        if (P[I] == u'\r' || P[I] == u'\n') {
            // An empty line gives no row.
            if (P[I] == u'\r' && I + 1 < N && P[I + 1] == u'\n')
                ++I;
            ++I;
            ++Line;
            continue;
        }
        // Tested only when a further row really begins, so a text of exactly MaxRows rows passes,
        // even with empty lines after them.
        if (Result.Rows.size() >= Options.Limits.MaxRows) {
            Result.Error = QStringLiteral("The file has more than %1 rows; only the first %1 were read.")
                               .arg(Options.Limits.MaxRows);
            return Result;
        }
        Row.clear();
        bool EndOfRow = false;
        while (!EndOfRow) {
            Field.clear();
            // A quote opens a quoted field only as the field's first character; in ab"c it is
            // plain text.
            if (Quoting && I < N && P[I] == Quote) {
                ++I;
                bool Closed = false;
                while (I < N) {
                    const QChar C = P[I];
                    if (C == Quote) {
                        if (I + 1 < N && P[I + 1] == Quote) {
                            Field += Quote;
                            I += 2;
                            continue;
                        }
                        ++I;
                        Closed = true;
                        break;
                    }
                    // Line breaks inside quotes still count, so later messages name the right
                    // line. A CR LF pair counts once, at its LF.
                    if (C == u'\n' || (C == u'\r' && !(I + 1 < N && P[I + 1] == u'\n')))
                        ++Line;
                    Field += C;
                    ++I;
                }
                if (!Closed) {
                    // RowLine and not Line, which has by now run on to the end of the text.
                    Result.Error = QStringLiteral("Line %1: a quoted field is never closed.").arg(RowLine);
                    return Result;
                }
            }
            // Unquoted text, or what follows a closing quote, up to the delimiter or the line end.
            const qsizetype From = I;
            // After a closing quote this adds to Field instead of starting anew, so "b"d becomes
            // bd.
            while (I < N && P[I] != Delim && P[I] != u'\r' && P[I] != u'\n')
                ++I;
            if (I > From)
                Field.append(P + From, I - From);
            Row.append(Field);
            if (Row.size() > MaxFields) {
                // Count the whole line for the message, as far as it goes.
                qsizetype Count = Row.size();
                // The remaining fields are counted without being stored, so a line of a million
                // delimiters does not fill memory.
                while (I < N && P[I] == Delim) {
                    ++I;
                    ++Count;
                    while (I < N && P[I] != Delim && P[I] != u'\r' && P[I] != u'\n')
                        ++I;
                }
                TooMany(Count);
                return Result;
            }
            if (I < N && P[I] == Delim) {
                ++I;
                if (I >= N || P[I] == u'\r' || P[I] == u'\n') {
                    // A delimiter at the end of the line gives an empty last field.
                    Row.append(QString());
                    // The row has grown since the test above, so the cap is checked again.
                    if (Row.size() > MaxFields) {
                        TooMany(Row.size());
                        return Result;
                    }
                    EndOfRow = true;
                }
            } else {
                EndOfRow = true;
            }
        }
        if (I < N) {
            if (P[I] == u'\r' && I + 1 < N && P[I + 1] == u'\n')
                ++I;
            ++I;
            ++Line;
        }
        Result.Rows.append(Row);
    }
    return Result;
}

bool LoadCsvText(
    const QString &FileName, TCsvEncoding Encoding, const TCsvLimits &Limits, QString &Text, QString &Error)
{
    Text.clear();
    Error.clear();
    auto Fail = [&Error](const QString &Message) {
        Error = Message;
        return false;
    };
    if (FileName.isEmpty())
        return true;
    const QByteArray Native = QFile::encodeName(FileName);
    struct stat St = {};
    if (::stat(Native.constData(), &St) != 0)
        return true;  // missing: an empty preview
    // Checked before opening, because opening a device or a pipe can already have an effect.
    if (!S_ISREG(St.st_mode)) {
        return Fail(QStringLiteral("\"%1\" is not a regular file.").arg(FileName));
    }
    if (St.st_size > Limits.MaxFileBytes) {
        return Fail(QStringLiteral("The file is too large (%1 MiB); at most %2 MiB can be imported.")
                        .arg(St.st_size / (1024 * 1024))
                        .arg(Limits.MaxFileBytes / (1024 * 1024)));
    }
    // Non-blocking, so a file that turned into a pipe meanwhile cannot stall the window.
    const int Fd = ::open(Native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) {
        return Fail(QStringLiteral("Cannot open \"%1\": %2").arg(FileName, QString::fromLocal8Bit(strerror(errno))));
    }
    QByteArray Data;
    struct stat FSt = {};
    // The path may by now lead to another file than the one stat saw, so the type is checked again
    // on the open descriptor.
    if (::fstat(Fd, &FSt) != 0 || !S_ISREG(FSt.st_mode)) {
        ::close(Fd);
        return Fail(QStringLiteral("\"%1\" is not a regular file.").arg(FileName));
    }
    char Buffer[65536];
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        // A signal interrupted the call before any byte was read; the read is simply repeated.
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0) {
            // Saved first, since close may change errno.
            const int Err = errno;
            ::close(Fd);
            return Fail(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, QString::fromLocal8Bit(strerror(Err))));
        }
        if (Got == 0)
            break;
        // The file may grow while it is being read, so the size from stat is not enough. Testing
        // before the append keeps Data within the cap.
        if (Data.size() + Got > Limits.MaxFileBytes) {
            ::close(Fd);
            return Fail(QStringLiteral("The file is too large; at most %1 MiB can be imported.")
                            .arg(Limits.MaxFileBytes / (1024 * 1024)));
        }
        Data.append(Buffer, Got);
    }
    ::close(Fd);

    return DecodeCsvText(Data, Encoding, Text, Error);
}

TCsvResult ReadCsvFile(const QString &FileName, const TCsvOptions &Options)
{
    TCsvResult Result;
    QString Text;
    if (!LoadCsvText(FileName, Options.Encoding, Options.Limits, Text, Result.Error))
        return Result;
    // A missing file arrives here as empty text, for which the parser's loop never starts: no rows
    // and no error.
    return ParseCsv(Text, Options);
}

int AssignCsvValues(const QList<QStringList> &Rows, TBatchList &List)
{
    // The shorter side decides: 5 rows for 3 items fill 3 items and answer 3. The same bound keeps
    // both index accesses in range.
    const int Count = int(std::min<qsizetype>(Rows.size(), List.Count()));
    for (int I = 0; I < Count; ++I)
        List.GetItem(I)->FCsvValues = Rows.at(I);
    return Count;
}
