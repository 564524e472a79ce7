#include "engine/TagsCounters.h"

#include "core/BatchList.h"
#include "core/CodePoints.h"
#include "core/RenInfo.h"
#include "core/Stuff.h"
#include "core/StuffText.h"
#include "core/uConfig.h"
#include "engine/RunContext.h"
#include "engine/TagFormatHelpers.h"
#include "engine/TextPositions.h"

#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <charconv>
#include <limits>
#include <random>
#include <sys/stat.h>
#include <vector>

namespace {

// Position parameters of the methods may hold tags; core cannot call the
// parser itself, so it is handed this routine. Installed with the tags, so
// wherever the parser is linked the positions expand their tags too.
QString ExpandPositionTags(const QString &Spec, qint32 ItemIndex, TRenInfo &Item)
{
    return TagParser().Expand(Spec, ItemIndex, Item);
}

[[maybe_unused]] const bool PositionTagsInstalled = (SetPositionTagExpander(&ExpandPositionTags), true);

bool HasParam(const QStringList &Params, int I)
{
    return I < Params.size() && !Params[I].isEmpty();
}

qint64 ParseInteger(const QString &Text, qint64 Min, qint64 Max)
{
    bool Ok = false;
    const qint64 Value = Text.trimmed().toLongLong(&Ok, 10);
    if (!Ok || Value < Min || Value > Max)
        throw ETagError(QStringLiteral("'%1' is not a valid integer value").arg(Text));
    return Value;
}

// Parameter I as a 32-bit integer; Default when it is absent or empty.
qint64 IntParam(const QStringList &Params, int I, qint32 Default)
{
    if (!HasParam(Params, I))
        return Default;
    return ParseInteger(Params[I], std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

qint64 Int64Param(const QStringList &Params, int I, qint64 Default)
{
    if (!HasParam(Params, I))
        return Default;
    return ParseInteger(Params[I], std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

// Start + Step * Position without overflow.
qint64 Linear(qint64 Start, qint64 Step, qint64 Position)
{
    qint64 Product = 0, Sum = 0;
    if (__builtin_mul_overflow(Step, Position, &Product) || __builtin_add_overflow(Start, Product, &Sum))
        throw ETagError("Counter value out of range");
    return Sum;
}

// Digits of a counter's last value. Values of 32 bits count as unsigned,
// as the numbering always did: a negative one has 10 decimal (8 hex) digits.
int CounterDigits(qint64 Last, int Base)
{
    if (Last >= std::numeric_limits<qint32>::min() && Last <= std::numeric_limits<quint32>::max())
        return CountDigits(quint32(Last), Base);
    return CountDigits64(Last < 0 ? quint64(0) - quint64(Last) : quint64(Last), Base);
}

// Width of a counter: the start parameter as written (1 when absent), or
// the digits of the last value when they are more.
int CounterWidth(const QStringList &Params, qint64 Last, int Base)
{
    const qsizetype StartLength = HasParam(Params, 0) ? CodePointLength(Params[0]) : 1;
    return int(qMax<qsizetype>(StartLength, CounterDigits(Last, Base)));
}

// Sign, then the magnitude, zero-padded to Width when the setting asks for it.
QString FormatCounter(qint64 Value, int Width, int Base)
{
    const quint64 Magnitude = Value < 0 ? quint64(0) - quint64(Value) : quint64(Value);
    QString Digits = QString::number(Magnitude, Base).toUpper();
    if (Config().RenameIncNrZeroPadding && Digits.size() < Width)
        Digits.prepend(QString(Width - Digits.size(), u'0'));
    return Value < 0 ? u'-' + Digits : Digits;
}

// Marked items before each position of the run's list, while a run has it on.
struct TRunMarkedCounts
{
    bool On = false;
    const TBatchList *List = nullptr;
    std::vector<qint64> Before;   // Before[I]: marked items among the first I
};

TRunMarkedCounts &RunMarkedCounts()
{
    static TRunMarkedCounts Counts;
    return Counts;
}

// Marked items among the first N of the run's item list (0 outside a run).
qint64 MarkedBefore(qint64 N)
{
    const TBatchList *List = RunContext().Items;
    if (!List)
        return 0;
    const int Last = int(qBound(qint64(0), N, qint64(List->Count())));
    TRunMarkedCounts &Counts = RunMarkedCounts();
    if (Counts.On) {
        if (Counts.List != List || Counts.Before.size() != size_t(List->Count()) + 1) {
            Counts.List = List;
            Counts.Before.assign(size_t(List->Count()) + 1, 0);
            for (int I = 0; I < List->Count(); ++I)
                Counts.Before[size_t(I) + 1] = Counts.Before[size_t(I)] + (List->GetItem(I)->Checked() ? 1 : 0);
        }
        return Counts.Before[size_t(Last)];
    }
    qint64 Count = 0;
    for (int I = 0; I < Last; ++I)
        if (List->GetItem(I)->Checked())
            ++Count;
    return Count;
}

qint64 MarkedTotal()
{
    const TBatchList *List = RunContext().Items;
    return List ? MarkedBefore(List->Count()) : 0;
}

// Numbers the item uses up: its index, or with skip-unchecked on the marked
// items before it, so unmarked items share the next marked item's number.
qint64 CountingPosition(qint32 Index)
{
    return Config().RenameIncNrSkipUnchecked ? MarkedBefore(Index) : Index;
}

// The same from the end of the run, for "dec nr".
qint64 ReversePosition(qint32 Index)
{
    if (Config().RenameIncNrSkipUnchecked)
        return MarkedTotal() - MarkedBefore(qint64(Index) + 1);
    return qint64(RunContext().ItemCount) - Index - 1;
}

void DecimalCounter(QString &Result, const QStringList &Params, qint64 Position, int Base)
{
    const qint64 Start = IntParam(Params, 0, 1);
    const qint64 Step = IntParam(Params, 1, 1);
    const qint64 Value = Linear(Start, Step, Position);
    const qint64 Last = Linear(Start, Step, qint64(RunContext().ItemCount) - 1);
    Result = FormatCounter(Value, CounterWidth(Params, Last, Base), Base);
}

// DecimalCounter appended to Out, the parameters read once into Cache and
// the width once per item count.
void AppendDecimalCounter(QString &Out, const QStringList &Params, TTagPartCache &Cache, qint64 Position, int Base)
{
    if (!Cache.CounterReady) {
        Cache.CounterStart = IntParam(Params, 0, 1);
        Cache.CounterStep = IntParam(Params, 1, 1);
        Cache.CounterStartLength = HasParam(Params, 0) ? CodePointLength(Params[0]) : 1;
        Cache.CounterReady = true;
    }
    const qint64 Value = Linear(Cache.CounterStart, Cache.CounterStep, Position);
    const qint64 Count = RunContext().ItemCount;
    if (Cache.WidthForCount != Count) {
        const qint64 Last = Linear(Cache.CounterStart, Cache.CounterStep, Count - 1);
        Cache.CounterWidth = int(qMax<qint64>(Cache.CounterStartLength, CounterDigits(Last, Base)));
        Cache.WidthForCount = Count;
    }

    // FormatCounter without its texts: digits in upper case, then the padding.
    char Digits[64];
    const quint64 Magnitude = Value < 0 ? quint64(0) - quint64(Value) : quint64(Value);
    const auto End = std::to_chars(Digits, Digits + sizeof Digits, Magnitude, Base).ptr;
    const qsizetype Length = End - Digits;
    if (Value < 0)
        Out.append(u'-');
    if (Config().RenameIncNrZeroPadding && Length < Cache.CounterWidth)
        Out.resize(Out.size() + (Cache.CounterWidth - Length), u'0');
    const qsizetype At = Out.size();
    Out.resize(At + Length);
    QChar *Text = Out.data() + At;
    for (qsizetype I = 0; I < Length; ++I) {
        const char C = Digits[I];
        Text[I] = QChar(char16_t(C >= 'a' && C <= 'z' ? C - 32 : C));
    }
}

// ---- random values -----------------------------------------------------------

// One generator, drawn afresh from the system's entropy for every run (and
// once for evaluations outside a run).
std::mt19937_64 &RandomGenerator()
{
    static std::mt19937_64 Generator;
    static bool Seeded = false;
    static TDateTime SeededFor = 0;
    const TDateTime Run = RunContext().StartTime;
    if (!Seeded || Run != SeededFor) {
        Generator.seed(QRandomGenerator::system()->generate64());
        Seeded = true;
        SeededFor = Run;
    }
    return Generator;
}

// A set beside the parser's list of handed-out values, so that checking a
// candidate costs one lookup, not a walk over every earlier value. Only
// this tag adds to the list; when the parser empties it (or another
// parser's list comes in) the size or the last entry shows it.
class TUsedValues
{
public:
    explicit TUsedValues(QStringList &Used)
        : FUsed(Used)
    {
        TMirror &M = Mirror();
        if (M.List != &Used || M.Count != Used.size() || (!Used.isEmpty() && M.Last != Used.last())) {
            M.Set = QSet<QString>(Used.cbegin(), Used.cend());
            M.List = &Used;
            M.Count = Used.size();
            M.Last = Used.isEmpty() ? QString() : Used.last();
        }
    }
    qsizetype Size() const { return FUsed.size(); }
    bool Contains(const QString &Text) const { return Mirror().Set.contains(Text); }
    void Add(const QString &Text)
    {
        TMirror &M = Mirror();
        FUsed.append(Text);
        M.Set.insert(Text);
        M.Count = FUsed.size();
        M.Last = Text;
    }

private:
    struct TMirror
    {
        const QStringList *List = nullptr;
        qsizetype Count = -1;
        QString Last;
        QSet<QString> Set;
    };
    static TMirror &Mirror()
    {
        static TMirror M;
        return M;
    }
    QStringList &FUsed;
};

// ---- files -------------------------------------------------------------------

// The file tags read regular files only: a FIFO or a device named in a
// pattern would block or never end.
QString ReadableFile(const QStringList &Params, const TRenInfo &Item)
{
    const QString FileName = HasParam(Params, 2) ? Params[2] : Item.Filename();
    struct stat St;
    if (::stat(QFile::encodeName(FileName).constData(), &St) != 0 || !S_ISREG(St.st_mode))
        throw ETagError(QStringLiteral("Not a readable file: %1").arg(FileName));
    return FileName;
}

bool IsWordSeparator(QChar Ch, const QString &Separators)
{
    const char16_t C = Ch.unicode();
    return C < 256 ? Config().IsWordSeparator(C) : Separators.contains(Ch);
}

} // namespace

void SetRunMarkedCounts(bool On)
{
    TRunMarkedCounts &Counts = RunMarkedCounts();
    Counts.On = On;
    Counts.List = nullptr;
    Counts.Before = {};
}

// ---- counters ----------------------------------------------------------------

NIMBREL_TAG_HANDLER(TagIncNr)
{
    DecimalCounter(Result, Params, CountingPosition(Index), 10);
}

NIMBREL_TAG_HANDLER(TagDecNr)
{
    DecimalCounter(Result, Params, ReversePosition(Index), 10);
}

NIMBREL_TAG_HANDLER(TagIncHex)
{
    DecimalCounter(Result, Params, CountingPosition(Index), 16);
}

NIMBREL_TAG_APPENDER(AppendIncNr)
{
    AppendDecimalCounter(Out, Params, Cache, CountingPosition(Index), 10);
}

NIMBREL_TAG_APPENDER(AppendDecNr)
{
    AppendDecimalCounter(Out, Params, Cache, ReversePosition(Index), 10);
}

NIMBREL_TAG_APPENDER(AppendIncHex)
{
    AppendDecimalCounter(Out, Params, Cache, CountingPosition(Index), 16);
}

NIMBREL_TAG_HANDLER(TagIncAlpha)
{
    const QString StartText = HasParam(Params, 0) ? Params[0] : QStringLiteral("A");
    const bool Lower = StartText[0] >= u'a' && StartText[0] <= u'z';
    bool Ok = false;
    const qint64 Start = AlphaToInt(StartText, Lower, &Ok);
    if (!Ok)
        throw ETagError(QStringLiteral("Start letters out of range: %1").arg(StartText));
    const qint64 Step = IntParam(Params, 1, 1);
    Result = IntToAlpha(Linear(Start, Step, CountingPosition(Index)), Lower);
}

NIMBREL_TAG_HANDLER(TagIncRoman)
{
    const qint64 Value = Linear(IntParam(Params, 0, 1), IntParam(Params, 1, 1), CountingPosition(Index));
    if (Value > MaxRomanTagValue)
        throw ETagError(QStringLiteral("Roman numeral too large: %1").arg(Value));
    Result = IntToRoman(int(Value)); // 0 and negative values give the empty text
}

NIMBREL_TAG_HANDLER(TagIncNrDir)
{
    const qint64 Start = IntParam(Params, 0, 1);
    const qint64 Step = IntParam(Params, 1, 1);
    qint64 Value = 0;
    if (Item.Checked() || !Config().RenameIncNrSkipUnchecked) {
        // Folders are told apart exactly: on Linux /a/ and /A/ are two folders.
        const QString &Key = Item.Path();
        TRunContext &Context = RunContext();
        static const QStringList *IndexedKeys = nullptr;
        static QHash<QString, qsizetype> KeyIndex;
        if (IndexedKeys != &Context.DirCounterKeys || KeyIndex.size() != Context.DirCounterKeys.size()) {
            KeyIndex.clear();
            for (qsizetype I = 0; I < Context.DirCounterKeys.size(); ++I)
                KeyIndex.insert(Context.DirCounterKeys[I], I);
            IndexedKeys = &Context.DirCounterKeys;
        }
        const auto It = KeyIndex.constFind(Key);
        if (It == KeyIndex.cend() || It.value() >= qsizetype(Context.DirCounters.size())
            || Context.DirCounterKeys[It.value()] != Key) {
            Context.DirCounterKeys.append(Key);
            Context.DirCounters.resize(Context.DirCounterKeys.size(), 0);
            KeyIndex.insert(Key, Context.DirCounterKeys.size() - 1);
            Context.DirCounters.back() = qint32(Start);
            Value = Start;
        } else {
            qint32 &Counter = Context.DirCounters[It.value()];
            Value = qint64(Counter) + Step;
            if (Value < std::numeric_limits<qint32>::min() || Value > std::numeric_limits<qint32>::max())
                throw ETagError("Folder counter out of range");
            Counter = qint32(Value);
        }
    }
    const qint64 InFolder = Item.isFile() ? Item.FilesInDir() : Item.DirsInDir();
    const qint64 Last = Linear(Start, Step, InFolder - 1);
    Result = FormatCounter(Value, CounterWidth(Params, Last, 10), 10);
}

// ---- random values -----------------------------------------------------------

NIMBREL_TAG_HANDLER(TagRand)
{
    const qint64 Minimum = IntParam(Params, 0, 0);
    const qint64 Maximum = IntParam(Params, 1, std::numeric_limits<qint32>::max());
    const qint64 Low = qMin(Minimum, Maximum), High = qMax(Minimum, Maximum);

    qint64 Candidate = Low;
    if (High > Low)
        Candidate = std::uniform_int_distribution<qint64>(Low, High - 1)(RandomGenerator());

    // Step past values already handed out; wrapping through the whole range
    // once is enough to know it has no room left.
    TUsedValues Used(Parser.UsedValues());
    const qint64 Tries = qMin<qint64>(Used.Size(), High - Low + 1);
    for (qint64 Try = 0; Try < Tries && Used.Contains(QString::number(Candidate)); ++Try)
        Candidate = Candidate >= High ? Low : Candidate + 1;
    Used.Add(QString::number(Candidate));

    const int Width = CountDigits64(Maximum < 0 ? quint64(0) - quint64(Maximum) : quint64(Maximum));
    const quint64 Magnitude = Candidate < 0 ? quint64(0) - quint64(Candidate) : quint64(Candidate);
    QString Digits = QString::number(Magnitude);
    if (Digits.size() < Width)
        Digits.prepend(QString(Width - Digits.size(), u'0'));
    Result = Candidate < 0 ? u'-' + Digits : Digits;
}

NIMBREL_TAG_HANDLER(TagRandStr)
{
    qint64 Length = IntParam(Params, 0, 8);
    if (Length < 0)
        Length = 8;
    if (Length > MaxGeneratedTagLength)
        throw ETagError(QStringLiteral("Random text too long: %1").arg(Length));
    std::uniform_int_distribution<int> Letter(0, 24); // 'a' to 'y'
    std::mt19937_64 &Generator = RandomGenerator();
    Result.resize(Length);
    for (qint64 I = 0; I < Length; ++I)
        Result[I] = QChar(char16_t(u'a' + Letter(Generator)));
}

// ---- pieces of the new name --------------------------------------------------

NIMBREL_TAG_HANDLER(TagSubstr)
{
    if (Params.size() < 2)
        return;
    const QString Name = Item.NewBasename();
    int SearchStart = 1;
    if (Params.size() >= 3)
        SearchStart = qMax(FindPositionForward(Name, Params[2], 1, false), 1);
    const int Position = FindPositionForward(Name, Params[0], SearchStart, false);
    if (Position < 1)
        return;
    const int Count = FindPositionForward(Name, Params[1], Position, true);
    if (Count < 1)
        return;
    Result = CodePointMid(Name, Position - 1, Count);
}

NIMBREL_TAG_HANDLER(TagRSubstr)
{
    if (Params.size() < 2)
        return;
    const QString Name = Item.NewBasename();
    const int Length = int(qMin<qsizetype>(CodePointLength(Name), std::numeric_limits<int>::max()));
    int Reference = Length;
    if (Params.size() >= 3) {
        Reference = FindPositionBackward(Name, Params[2], Length, false);
        if (Reference < 0)
            Reference = Length;
    }
    const int End = FindPositionBackward(Name, Params[0], Reference, false);
    if (End < 1)
        return;
    const int Count = FindPositionBackward(Name, Params[1], End, true);
    if (Count < 1)
        return;
    const qint64 From = qMax<qint64>(qint64(End) - Count + 1, 1);
    Result = CodePointMid(Name, From - 1, End - From + 1);
}

NIMBREL_TAG_HANDLER(TagWord)
{
    qint64 Wanted = 1;
    if (HasParam(Params, 0)) {
        bool Ok = false;
        Wanted = Params[0].trimmed().toLongLong(&Ok);
        if (!Ok)
            Wanted = 1;
    }
    if (Wanted < 2)
        Wanted = 1;

    const QString Text = Item.NewName() + u' ';
    const QString &Separators = Config().RenameWordSeparator;
    qint64 Number = 0;
    qsizetype WordStart = -1;
    for (qsizetype I = 0; I < Text.size(); ++I) {
        if (!IsWordSeparator(Text[I], Separators)) {
            if (WordStart < 0)
                WordStart = I;
            continue;
        }
        if (WordStart >= 0 && ++Number == Wanted) {
            Result = TrimBlanksAndControls(Text.mid(WordStart, I - WordStart));
            return;
        }
        WordStart = -1;
    }
    // The appended space ends the last word unless it is no separator.
    if (WordStart >= 0 && ++Number == Wanted)
        Result = TrimBlanksAndControls(Text.mid(WordStart));
}

// ---- text from a file --------------------------------------------------------

NIMBREL_TAG_HANDLER(TagFileContent)
{
    const QString Key = Params.join(u':');
    if (!Item.FFileTextCache)
        Item.FFileTextCache = std::make_unique<TFileTextCache>();
    TFileTextCache &Cache = *Item.FFileTextCache;
    if (Key == Cache.ContentKey) {
        Result = Cache.Content;
        return;
    }
    const qint64 Position = Int64Param(Params, 0, 0);
    const qint64 Count = Int64Param(Params, 1, 0);
    Result = ReadFileContentPart(ReadableFile(Params, Item), Position, Count);
    Cache.ContentKey = Key;
    Cache.Content = Result;
}

NIMBREL_TAG_HANDLER(TagFileLine)
{
    const QString Key = Params.join(u':');
    if (!Item.FFileTextCache)
        Item.FFileTextCache = std::make_unique<TFileTextCache>();
    TFileTextCache &Cache = *Item.FFileTextCache;
    if (Key == Cache.LineKey) {
        Result = Cache.Line;
        return;
    }
    // The second parameter is not used: the file name is always the third.
    if (HasParam(Params, 0)) {
        const qint64 Line = IntParam(Params, 0, 0);
        if (Line >= 1)
            Result = ReadFileLine(ReadableFile(Params, Item), Line - 1);
    }
    Cache.LineKey = Key;
    Cache.Line = Result;
}
