/*
 * Parses settings text into an ordered list of sections, each an ordered list of lines, and writes
 * it back from those lists. Loading goes from bytes to decoded text to lines, and on the way
 * records the encoding and line ending that saving uses. Lookups take a hash from case-folded
 * section name to list position, then scan that section's lines. Typed reads and writes go through
 * the string ones. Pointers to sections are short-lived, since adding or erasing a section can
 * invalidate them.
 */
#include "platform/IniFile.h"
#include "platform/SafeRead.h"

#include <QFile>
#include "platform/AtomicFile.h"
#include <QStringDecoder>

namespace {

bool SameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

TIniFile::TIniFile(const QString &FileName)
{
    if (QFile::exists(FileName))
        LoadFromFile(FileName);
}

// Encoding and line ending stay as they were, so a cleared object still saves in the format last
// loaded or set.
void TIniFile::Clear()
{
    FSections.clear();
    FIndex.clear();
}

bool TIniFile::LoadFromFile(const QString &FileName, QString *Error)
{
    // Runs before the open, so a failure below leaves an empty object and not the previous file's
    // contents.
    Clear();
    QFile F;
    if (!OpenRegularFile(F, FileName, Error))
        return false;
    if (F.size() > MaxFileSize) {
        if (Error)
            *Error = QStringLiteral("File is too large to be a settings file: %1").arg(FileName);
        return false;
    }
    // Asks for one byte above the limit, so a file that grew after the size check is still caught:
    // 16777217 bytes read means too large.
    const QByteArray Data = F.read(MaxFileSize + 1);
    if (Data.size() > MaxFileSize) {
        if (Error)
            *Error = QStringLiteral("File is too large to be a settings file: %1").arg(FileName);
        return false;
    }
    LoadFromData(Data);
    return true;
}

void TIniFile::LoadFromData(const QByteArray &Data)
{
    QString Text;
    // The mark is cut off before decoding because ToData puts it back. Data with none of these
    // three marks is taken as UTF-8.
    if (Data.startsWith("\xFF\xFE")) {
        FEncoding = TEncoding::Utf16LE;
        Text = QStringDecoder(QStringDecoder::Utf16LE)(Data.mid(2));
    } else if (Data.startsWith("\xFE\xFF")) {
        FEncoding = TEncoding::Utf16BE;
        Text = QStringDecoder(QStringDecoder::Utf16BE)(Data.mid(2));
    } else if (Data.startsWith("\xEF\xBB\xBF")) {
        FEncoding = TEncoding::Utf8Bom;
        Text = QString::fromUtf8(Data.mid(3));
    } else {
        FEncoding = TEncoding::Utf8;
        Text = QString::fromUtf8(Data);
    }
    LoadFromText(Text);
}

void TIniFile::LoadFromText(const QString &Text)
{
    Clear();
    // One CR LF anywhere is enough, so text with mixed breaks is saved with CR LF throughout.
    FCrLf = Text.contains(QLatin1String("\r\n"));
    QString Normal = Text;
    // CR LF has to go first: replacing lone CRs first would turn "a\r\nb" into three lines with a
    // blank one in the middle.
    Normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList Lines = Normal.split(QLatin1Char('\n'));
    // A final line break leaves one empty piece that is not a line of its own.
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();

    TSection *Cur = nullptr;
    for (const QString &Raw : Lines) {
        const QString L = Raw.trimmed();
        if (L.startsWith(QLatin1Char('[')) && L.endsWith(QLatin1Char(']'))) {
            const QString Name = L.mid(1, L.size() - 2).trimmed();
            // A repeated header continues the section already read.
            Cur = FindSection(Name);
            if (!Cur) {
                Cur = AddSection(Name);
            }
            continue;
        }
        if (!Cur) {
            Cur = AddSection(QString());
        }
        TLine Line;
        const qsizetype Eq = L.indexOf(QLatin1Char('='));
        // Eq is -1 without a "=" and 0 when nothing precedes it. Such lines are kept untrimmed as
        // raw text, so a save writes them back as read.
        if (L.isEmpty() || L.startsWith(QLatin1Char(';')) || L.startsWith(QLatin1Char('#')) || Eq <= 0) {
            Line.Value = Raw;
        } else {
            Line.IsValue = true;
            Line.Key = L.left(Eq).trimmed();
            Line.Value = L.mid(Eq + 1).trimmed();
        }
        Cur->Lines.push_back(std::move(Line));
    }
}

QString TIniFile::ToText() const
{
    const QString Nl = FCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString Out;
    for (const TSection &S : FSections) {
        // An empty name needs no header at the front, but further down "[]" is written, or its
        // lines would be read back into the section above.
        if (!S.Name.isEmpty() || &S != &FSections.front())
            Out += QLatin1Char('[') + S.Name + QLatin1Char(']') + Nl;
        for (const TLine &L : S.Lines) {
            if (L.IsValue)
                Out += L.Key + QLatin1Char('=') + L.Value + Nl;
            else
                Out += L.Value + Nl;
        }
    }
    return Out;
}

QByteArray TIniFile::ToData() const
{
    const QString Text = ToText();
    switch (FEncoding) {
    case TEncoding::Utf8:
        return Text.toUtf8();
    case TEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + Text.toUtf8();
    case TEncoding::Utf16LE:
        return QByteArray("\xFF\xFE") + QStringEncoder(QStringEncoder::Utf16LE)(Text);
    case TEncoding::Utf16BE:
        return QByteArray("\xFE\xFF") + QStringEncoder(QStringEncoder::Utf16BE)(Text);
    }
    return Text.toUtf8();
}

bool TIniFile::SaveToFile(const QString &FileName, QString *Error) const
{
    try {
        // ToData finishes before the writer is called. Only EAtomicFileError becomes a false
        // result here; other exceptions pass to the caller.
        WriteFileAtomic(FileName, ToData());
    } catch (const EAtomicFileError &E) {
        if (Error)
            *Error = E.Message();
        return false;
    }
    return true;
}

const TIniFile::TSection *TIniFile::FindSection(const QString &Name) const
{
    // The name must be folded the same way here, in AddSection and in RebuildIndex, or sections in
    // the list would not be found.
    const auto It = FIndex.constFind(Name.toCaseFolded());
    return It == FIndex.constEnd() ? nullptr : &FSections[It.value()];
}

// Does not check for an existing section of that name; callers try FindSection first.
TIniFile::TSection *TIniFile::AddSection(const QString &Name)
{
    FSections.push_back(TSection{Name, {}});
    // The first of equal names wins, as a search from the front would find it.
    const QString Key = Name.toCaseFolded();
    if (!FIndex.contains(Key))
        FIndex.insert(Key, FSections.size() - 1);
    return &FSections.back();
}

void TIniFile::RebuildIndex()
{
    FIndex.clear();
    // Walks backwards so that the lowest position is inserted last and wins: with "A" at 0 and "a"
    // at 2, the entry ends as 0. The test comes before the decrement, so the body still runs for
    // position 0 and then stops.
    for (size_t I = FSections.size(); I-- > 0;)
        FIndex.insert(FSections[I].Name.toCaseFolded(), I);
}

TIniFile::TSection *TIniFile::FindSection(const QString &Name)
{
    return const_cast<TSection *>(std::as_const(*this).FindSection(Name));
}

const TIniFile::TLine *TIniFile::FindKey(const TSection &S, const QString &Key)
{
    for (const TLine &L : S.Lines)
        if (L.IsValue && SameName(L.Key, Key))
            return &L;
    return nullptr;
}

// A key present with an empty value gives the empty string, not Default.
QString TIniFile::ReadString(const QString &Section, const QString &Key, const QString &Default) const
{
    const TSection *S = FindSection(Section);
    if (!S)
        return Default;
    const TLine *L = FindKey(*S, Key);
    return L ? L->Value : Default;
}

int TIniFile::ReadInteger(const QString &Section, const QString &Key, int Default) const
{
    const QString V = ReadString(Section, Key).trimmed();
    if (V.isEmpty())
        return Default;
    bool Ok = false;
    int R;
    // "0x1F" and "$1F" both give 31. A number beyond the range of int, such as 3000000000, clears
    // Ok and so gives Default.
    if (V.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        R = V.mid(2).toInt(&Ok, 16);
    else if (V.startsWith(QLatin1Char('$')))
        R = V.mid(1).toInt(&Ok, 16);
    else
        R = V.toInt(&Ok, 10);
    return Ok ? R : Default;
}

bool TIniFile::ReadBool(const QString &Section, const QString &Key, bool Default) const
{
    const QString V = ReadString(Section, Key).trimmed();
    if (V.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || V.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return true;
    if (V.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || V.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        return false;
    bool Ok = false;
    // Decimal only: "2" and "-1" are true, while "0x1" and an empty value give Default.
    const long long N = V.toLongLong(&Ok);
    return Ok ? N != 0 : Default;
}

void TIniFile::WriteString(const QString &Section, const QString &Key, const QString &Value)
{
    // Line breaks would split the value into lines of their own.
    QString V = Value;
    V.replace(QLatin1Char('\r'), QLatin1Char(' '));
    V.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Trimmed as the parser does, so memory holds the same value that a reload would give.
    V = V.trimmed();
    TSection *S = FindSection(Section);
    if (!S) {
        S = AddSection(Section);
    }
    for (TLine &L : S->Lines) {
        if (L.IsValue && SameName(L.Key, Key)) {
            L.Value = V;
            return;
        }
    }
    // New keys go after the last value, before trailing blank lines.
    auto Pos = S->Lines.end();
    // A comment stops the walk: after "a=1", "; note" and a blank line, the new key lands between
    // the note and the blank.
    while (Pos != S->Lines.begin() && !(Pos - 1)->IsValue && (Pos - 1)->Value.trimmed().isEmpty())
        --Pos;
    TLine NewLine;
    NewLine.IsValue = true;
    NewLine.Key = Key;
    NewLine.Value = V;
    S->Lines.insert(Pos, std::move(NewLine));
}

void TIniFile::WriteInteger(const QString &Section, const QString &Key, int Value)
{
    WriteString(Section, Key, QString::number(Value));
}

void TIniFile::WriteBool(const QString &Section, const QString &Key, bool Value)
{
    WriteString(Section, Key, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TIniFile::SectionExists(const QString &Section) const
{
    return FindSection(Section) != nullptr;
}

bool TIniFile::ValueExists(const QString &Section, const QString &Key) const
{
    const TSection *S = FindSection(Section);
    return S && FindKey(*S, Key);
}

// The nameless section is left out, though its keys can still be reached with an empty Section.
QStringList TIniFile::Sections() const
{
    QStringList R;
    for (const TSection &S : FSections)
        if (!S.Name.isEmpty())
            R << S.Name;
    return R;
}

QStringList TIniFile::Keys(const QString &Section) const
{
    QStringList R;
    if (const TSection *S = FindSection(Section))
        for (const TLine &L : S->Lines)
            if (L.IsValue)
                R << L.Key;
    return R;
}

void TIniFile::DeleteKey(const QString &Section, const QString &Key)
{
    TSection *S = FindSection(Section);
    if (!S)
        return;
    // Takes out repeated keys as well; removing just the first would let a later duplicate show
    // through on the next read.
    std::erase_if(S->Lines, [&](const TLine &L) { return L.IsValue && SameName(L.Key, Key); });
}

void TIniFile::EraseSection(const QString &Section)
{
    std::erase_if(FSections, [&](const TSection &S) { return SameName(S.Name, Section); });
    // Sections behind an erased one have moved forward, so the stored positions no longer match.
    RebuildIndex();
}
