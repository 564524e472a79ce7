/*
 * Turns an IPTC block into named text values. ReadFromStream finds the first dataset and lets
 * ReadDataSets walk the five-byte dataset headers; ReadDataSet looks up the name, has FormatValue
 * turn the bytes into text and collects the result in FPending. FlushPending moves that list into
 * Values once the walk ends, even when it ends by an exception. FUtf8 is set during the walk by
 * dataset 1:90 and affects the texts that come after it, so datasets must be handled in file
 * order.
 */
#include "metadata/iptc.h"

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

#include <QByteArray>
#include <algorithm>
#include <iterator>

namespace {

// One row of a name table. The record number is not in the row, because DataSetName picks the
// table by record.
struct DataSet
{
    int Number;
    const char *Name;
};

// Record 1 carries these names in place of the envelope datasets.
constexpr DataSet Record1[] = {
    {1, "Envelope"},
    {2, "Application"},
    {3, "NewsPhoto"},
    {7, "PreObjectData"},
    {8, "ObjectData"},
    {9, "PostObjectData"},
    {240, "FotoStation"},
};

// A number without a row here has no name, so ReadDataSet skips its bytes and stores nothing.
constexpr DataSet Record2[] = {
    {0, "ApplicationRecordVersion"},
    {3, "ObjectTypeReference"},
    {4, "ObjectAttributeReference"},
    {5, "ObjectName"},
    {7, "EditStatus"},
    {8, "EditorialUpdate"},
    {10, "Urgency"},
    {12, "SubjectReference"},
    {15, "Category"},
    {20, "SupplementalCategories"},
    {22, "FixtureIdentifier"},
    {25, "Keywords"},
    {26, "ContentLocationCode"},
    {27, "ContentLocationName"},
    {30, "ReleaseDate"},
    {35, "ReleaseTime"},
    {37, "ExpirationDate"},
    {38, "ExpirationTime"},
    {40, "SpecialInstructions"},
    {42, "ActionAdvised"},
    {45, "ReferenceService"},
    {47, "ReferenceDate"},
    {50, "ReferenceNumber"},
    {55, "DateCreated"},
    {60, "TimeCreated"},
    {62, "DigitalCreationDate"},
    {63, "DigitalCreationTime"},
    {65, "OriginatingProgram"},
    {70, "ProgramVersion"},
    {75, "ObjectCycle"},
    {80, "By-line"},
    {85, "By-lineTitle"},
    {90, "City"},
    {92, "Sub-location"},
    {95, "Province-State"},
    {100, "Country-PrimaryLocationCode"},
    {101, "Country-PrimaryLocationName"},
    {103, "OriginalTransmissionReference"},
    {105, "Headline"},
    {110, "Credit"},
    {115, "Source"},
    {116, "CopyrightNotice"},
    {118, "Contact"},
    {120, "Caption-Abstract"},
    {121, "LocalCaption"},
    {122, "Writer-Editor"},
    {130, "ImageType"},
    {131, "ImageOrientation"},
    {135, "LanguageIdentifier"},
    {150, "AudioType"},
    {151, "AudioSamplingRate"},
    {152, "AudioSamplingResolution"},
    {153, "AudioDuration"},
    {154, "AudioOutcue"},
    {184, "JobID"},
    {185, "MasterDocumentID"},
    {186, "ShortDocumentID"},
    {187, "UniqueDocumentID"},
    {188, "OwnerID"},
    {221, "Prefs"},
    {225, "ClassifyState"},
    {228, "SimilarityIndex"},
    {230, "DocumentNotes"},
    {231, "DocumentHistory"},
    {232, "ExifCameraInfo"},
};

// Most of these datasets hold binary numbers, not text. A new row for such a dataset also needs
// its number in IsWordForm or IsByteForm; a number in neither, such as 10, is decoded as text.
constexpr DataSet Record3[] = {
    {0, "NewsPhotoVersion"},
    {10, "PictureNumber"},
    {20, "ImageWidth"},
    {30, "ImageHeight"},
    {40, "PixelWidth"},
    {50, "PixelHeight"},
    {55, "SupplementalType"},
    {60, "ColorRepresentation"},
    {64, "InterchangeColorSpace"},
    {65, "ColorSequence"},
    {84, "NumIndexEntries"},
    {86, "BitsPerSample"},
    {90, "SampleStructure"},
    {100, "ScanningDirection"},
    {102, "ImageRotation"},
    {120, "QuantizationMethod"},
    {130, "ExcursionTolerance"},
    {135, "BitsPerComponent"},
    {140, "MaximumDensityRange"},
    {145, "GammaCompensatedValue"},
};

// The array size is deduced from the argument, so tables can grow without a count to maintain. The
// scan is linear, the first match wins, and an unknown number gives nullptr.
template <size_t N> const char *Find(const DataSet (&Table)[N], int Number)
{
    for (const DataSet &d : Table)
        if (d.Number == Number)
            return d.Name;
    return nullptr;
}

// Tells which datasets hold a two-byte big-endian number: the bytes 00 04 become "4". FormatValue
// asks this before IsByteForm.
bool IsWordForm(int Record, int Dataset)
{
    // Dataset 0 is the version number in both tables that list it, so the record does not matter
    // here.
    if (Dataset == 0)
        return true;
    if (Record != 3)
        return false;
    switch (Dataset) {
    case 20:
    case 30:
    case 40:
    case 50:
    case 60:
    case 84:
    case 86:
    case 140:
    case 145: return true;
    default: return false;
    }
}

// Tells which datasets hold a one-byte number: in 3:102 the byte 01 becomes "1", where decoding it
// as text would give a control character.
bool IsByteForm(int Record, int Dataset)
{
    if (Record != 3)
        return false;
    switch (Dataset) {
    case 55:
    case 64:
    case 65:
    case 90:
    case 100:
    case 102:
    case 120:
    case 130:
    case 135: return true;
    default: return false;
    }
}

// Accepts the ASCII digits only. An empty text passes too, so callers check the length first.
bool AllDigits(QStringView S)
{
    return std::all_of(S.begin(), S.end(), [](QChar C) { return C >= u'0' && C <= u'9'; });
}

// Record 2 dates CCYYMMDD and times HHMMSS+HHMM in their readable forms,
// and the two coded values.
QString FormatRecord2(int Dataset, const QString &V)
{
    switch (Dataset) {
    case 30:
    case 37:
    case 55:
    case 62:
        // "20240315" becomes "2024-03-15". A value of another length or with a non-digit is kept
        // as it stands.
        if (V.size() == 8 && AllDigits(V))
            return V.left(4) + u'-' + V.mid(4, 2) + u'-' + V.mid(6, 2);
        return V;
    case 35:
    case 38:
    case 60:
    case 63:
        // "143000+0100" becomes "14:30:00+01:00". The length test comes first because V[6] and the
        // slices need all 11 characters.
        if (V.size() == 11 && (V[6] == u'+' || V[6] == u'-') && AllDigits(QStringView(V).left(6))
            && AllDigits(QStringView(V).mid(7)))
            return V.left(2) + u':' + V.mid(2, 2) + u':' + V.mid(4, 2) + V[6] + V.mid(7, 2) + u':' + V.mid(9, 2);
        return V;
    case 75:
        if (V == u"a")
            return QStringLiteral("morning");
        if (V == u"p")
            return QStringLiteral("evening");
        if (V == u"b")
            return QStringLiteral("both");
        return V;
    case 131:
        if (V == u"P")
            return QStringLiteral("Portrait");
        if (V == u"L")
            return QStringLiteral("Landscape");
        if (V == u"S")
            return QStringLiteral("Square");
        return V;
    default: return V;
    }
}

// Drops spaces, zero bytes and other control characters (codes up to 32) from the end. A value
// made of nothing else becomes empty, and ReadDataSet then does not store it.
QString TrimTrailing(const QString &V)
{
    qsizetype n = V.size();
    while (n > 0 && V.at(n - 1).unicode() <= 32)
        --n;
    return V.left(n);
}

}  // namespace

QString TIptc::DataSetName(int Record, int Dataset)
{
    // Stays null for a record other than 1 to 3 and for an unlisted number; both end as an empty
    // name.
    const char *name = nullptr;
    switch (Record) {
    case 1: name = Find(Record1, Dataset); break;
    case 2: name = Find(Record2, Dataset); break;
    case 3: name = Find(Record3, Dataset); break;
    default: break;
    }
    return name ? QString::fromLatin1(name) : QString();
}

QString TIptc::FormatValue(int Record, int Dataset, int Size, TByteReader &Stream)
{
    // Exactly the dataset's bytes, so no form can read into the next one.
    TByteReader data = Stream.SubViewAvailable(Size);
    if (IsWordForm(Record, Dataset)) {
        // A dataset too short for its number gives no value. Surplus bytes stay unread in data and
        // do not disturb the walk.
        if (data.Remaining() < 2)
            return {};
        return QString::number(data.ReadU16BE());
    }
    if (IsByteForm(Record, Dataset)) {
        if (data.Remaining() < 1)
            return {};
        return QString::number(data.ReadU8());
    }
    if (Size >= 256)
        return {};
    const QByteArray bytes = data.ReadBytes(data.Remaining());
    // Depends on the 1:90 datasets met so far in this block; without one the text is read as
    // ASCII.
    QString v = DecodeMetaText(bytes, FUtf8 ? TMetaTextEncoding::Utf8 : TMetaTextEncoding::Ascii);
    if (Record == 2)
        v = FormatRecord2(Dataset, v);
    return v;
}

void TIptc::ReadDataSet(int Size, int Dataset, int Record, TByteReader &Stream)
{
    const QString name = DataSetName(Record, Dataset);
    if (name.isEmpty()) {
        // This test is reached only because 1:90 has no row in Record1; giving it a name there
        // would switch off the UTF-8 detection. The bytes are compared before the skip below moves
        // past them.
        if (Record == 1 && Dataset == 90)
            FUtf8 = Stream.Peek(Size) == QByteArrayView("\x1b%G");
        StreamSkip(Stream, Size);
        return;
    }
    // FormatValue also takes the dataset's bytes from the stream. ReadDataSets does no skipping of
    // its own, so the next header is read from wherever this call leaves off.
    const QString value = TrimTrailing(FormatValue(Record, Dataset, Size, Stream));
    if (value.isEmpty())
        return;
    // The index maps the lower-cased name to its place in FPending. Keywords "sea" and then "sky"
    // therefore share one entry, "sea, sky", which keeps the place of the first.
    const QString lower = MetaAsciiLower(name);
    const auto it = FPendingIndex.constFind(lower);
    if (it != FPendingIndex.constEnd()) {
        FPending[*it].second += QStringLiteral(", ") + value;
        return;
    }
    FPendingIndex.insert(lower, FPending.size());
    FPending.append({name, value});
}

void TIptc::FlushPending()
{
    if (FPending.isEmpty())
        return;
    // The store is rebuilt only if at least one pending name is already in it; otherwise plain
    // additions are enough.
    bool appendsToStored = false;
    for (const auto &p : FPending)
        if (Values.Contains(p.first))
            appendsToStored = true;

    if (!appendsToStored) {
        for (const auto &p : FPending)
            AddValue(p.first, p.second);
    } else {
        // A value already stored by an earlier block of the file grows by
        // this block's values. The store keeps the first value of a key, so
        // it is rebuilt in its order with the longer texts.
        TMetaDataDictionary merged;
        // merged replaces Values as a whole, so whatever is not copied into it is lost.
        merged.FileTypes = Values.FileTypes;
        for (const auto &[key, value] : Values) {
            const auto it = FPendingIndex.constFind(key);
            if (it == FPendingIndex.constEnd())
                merged.AddValue(key, value);
            else
                merged.AddValue(key, value + QStringLiteral(", ") + FPending[*it].second);
        }
        // The whole list can be added: a key already carried over keeps its merged text, and only
        // names new to the store are appended.
        for (const auto &p : FPending)
            merged.AddValue(p.first, p.second);
        Values = std::move(merged);
    }
    // The index holds positions in FPending, so the two must be emptied together.
    FPending.clear();
    FPendingIndex.clear();
}

void TIptc::ReadFromStream(TByteReader &Stream)
{
    BeginRead();
    // The same object may read several blocks of a file, so neither pending values nor the
    // character set of an earlier block may carry over.
    FPending.clear();
    FPendingIndex.clear();
    FUtf8 = false;
    if (Stream.AtEnd())
        return;
    // A block that starts with the marker byte 1C is bare, and the byte is given back for
    // ReadDataSets. Otherwise 1 + 11 = 12 bytes are passed: signature 4, id 2, empty name 2, size
    // 4.
    if (Stream.ReadU8() == 0x1C)
        Stream.Skip(-1);
    else
        StreamSkip(Stream, 11);  // the rest of a Photoshop resource header with an empty name

    try {
        ReadDataSets(Stream);
    } catch (...) {
        // Values collected before the failure are still stored; the caller then gets the same
        // exception.
        FlushPending();
        throw;
    }
    FlushPending();
}

void TIptc::ReadDataSets(TByteReader &Stream)
{
    // A header is five bytes, so at least one byte of data must follow. For example 1C 02 05 00 03
    // "Sky" is record 2, dataset 5, size 3, and is stored as ObjectName "Sky".
    while (Stream.Remaining() > 5) {
        const std::uint8_t marker = Stream.ReadU8();
        const int record = Stream.ReadU8();
        const int dataset = Stream.ReadU8();
        const int size = Stream.ReadU16BE();
        // Without the marker byte this is no dataset, and its size means nothing. Going to the end
        // of the stream leaves the rest of the block unread.
        if (marker != 0x1C) {
            Stream.Seek(Stream.Size());
            return;
        }
        // The IIM extended-length form is not read.
        if (size & 0x8000)
            return;
        ReadDataSet(size, dataset, record, Stream);
    }
}
