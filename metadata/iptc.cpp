#include "metadata/iptc.h"

#include <QByteArray>

#include <algorithm>
#include <iterator>

#include "metadata/ByteReader.h"
#include "metadata/ReaderHelpers.h"

namespace {

struct DataSet {
    int number;
    const char *name;
};

// Record 1 carries these names in place of the envelope datasets.
constexpr DataSet kRecord1[] = {
    {1, "Envelope"}, {2, "Application"}, {3, "NewsPhoto"}, {7, "PreObjectData"},
    {8, "ObjectData"}, {9, "PostObjectData"}, {240, "FotoStation"},
};

constexpr DataSet kRecord2[] = {
    {0, "ApplicationRecordVersion"}, {3, "ObjectTypeReference"}, {4, "ObjectAttributeReference"},
    {5, "ObjectName"}, {7, "EditStatus"}, {8, "EditorialUpdate"}, {10, "Urgency"},
    {12, "SubjectReference"}, {15, "Category"}, {20, "SupplementalCategories"},
    {22, "FixtureIdentifier"}, {25, "Keywords"}, {26, "ContentLocationCode"},
    {27, "ContentLocationName"}, {30, "ReleaseDate"}, {35, "ReleaseTime"}, {37, "ExpirationDate"},
    {38, "ExpirationTime"}, {40, "SpecialInstructions"}, {42, "ActionAdvised"},
    {45, "ReferenceService"}, {47, "ReferenceDate"}, {50, "ReferenceNumber"}, {55, "DateCreated"},
    {60, "TimeCreated"}, {62, "DigitalCreationDate"}, {63, "DigitalCreationTime"},
    {65, "OriginatingProgram"}, {70, "ProgramVersion"}, {75, "ObjectCycle"}, {80, "By-line"},
    {85, "By-lineTitle"}, {90, "City"}, {92, "Sub-location"}, {95, "Province-State"},
    {100, "Country-PrimaryLocationCode"}, {101, "Country-PrimaryLocationName"},
    {103, "OriginalTransmissionReference"}, {105, "Headline"}, {110, "Credit"}, {115, "Source"},
    {116, "CopyrightNotice"}, {118, "Contact"}, {120, "Caption-Abstract"}, {121, "LocalCaption"},
    {122, "Writer-Editor"}, {130, "ImageType"}, {131, "ImageOrientation"},
    {135, "LanguageIdentifier"}, {150, "AudioType"}, {151, "AudioSamplingRate"},
    {152, "AudioSamplingResolution"}, {153, "AudioDuration"}, {154, "AudioOutcue"}, {184, "JobID"},
    {185, "MasterDocumentID"}, {186, "ShortDocumentID"}, {187, "UniqueDocumentID"},
    {188, "OwnerID"}, {221, "Prefs"}, {225, "ClassifyState"}, {228, "SimilarityIndex"},
    {230, "DocumentNotes"}, {231, "DocumentHistory"}, {232, "ExifCameraInfo"},
};

constexpr DataSet kRecord3[] = {
    {0, "NewsPhotoVersion"}, {10, "PictureNumber"}, {20, "ImageWidth"}, {30, "ImageHeight"},
    {40, "PixelWidth"}, {50, "PixelHeight"}, {55, "SupplementalType"},
    {60, "ColorRepresentation"}, {64, "InterchangeColorSpace"}, {65, "ColorSequence"},
    {84, "NumIndexEntries"}, {86, "BitsPerSample"}, {90, "SampleStructure"},
    {100, "ScanningDirection"}, {102, "ImageRotation"}, {120, "QuantizationMethod"},
    {130, "ExcursionTolerance"}, {135, "BitsPerComponent"}, {140, "MaximumDensityRange"},
    {145, "GammaCompensatedValue"},
};

template <size_t N> const char *find(const DataSet (&table)[N], int number)
{
    for (const DataSet &d : table)
        if (d.number == number)
            return d.name;
    return nullptr;
}

bool isWordForm(int record, int dataset)
{
    if (dataset == 0)
        return true;
    if (record != 3)
        return false;
    switch (dataset) {
    case 20: case 30: case 40: case 50: case 60: case 84: case 86: case 140: case 145:
        return true;
    default:
        return false;
    }
}

bool isByteForm(int record, int dataset)
{
    if (record != 3)
        return false;
    switch (dataset) {
    case 55: case 64: case 65: case 90: case 100: case 102: case 120: case 130: case 135:
        return true;
    default:
        return false;
    }
}

bool allDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Record 2 dates CCYYMMDD and times HHMMSS+HHMM in their readable forms,
// and the two coded values.
QString formatRecord2(int dataset, const QString &v)
{
    switch (dataset) {
    case 30: case 37: case 55: case 62:
        if (v.size() == 8 && allDigits(v))
            return v.left(4) + u'-' + v.mid(4, 2) + u'-' + v.mid(6, 2);
        return v;
    case 35: case 38: case 60: case 63:
        if (v.size() == 11 && (v[6] == u'+' || v[6] == u'-') && allDigits(QStringView(v).left(6))
            && allDigits(QStringView(v).mid(7)))
            return v.left(2) + u':' + v.mid(2, 2) + u':' + v.mid(4, 2) + v[6] + v.mid(7, 2) + u':'
                + v.mid(9, 2);
        return v;
    case 75:
        if (v == u"a")
            return QStringLiteral("morning");
        if (v == u"p")
            return QStringLiteral("evening");
        if (v == u"b")
            return QStringLiteral("both");
        return v;
    case 131:
        if (v == u"P")
            return QStringLiteral("Portrait");
        if (v == u"L")
            return QStringLiteral("Landscape");
        if (v == u"S")
            return QStringLiteral("Square");
        return v;
    default:
        return v;
    }
}

QString trimTrailing(const QString &v)
{
    qsizetype n = v.size();
    while (n > 0 && v.at(n - 1).unicode() <= 32)
        --n;
    return v.left(n);
}

} // namespace

QString TIptc::DataSetName(int record, int dataset)
{
    const char *name = nullptr;
    switch (record) {
    case 1: name = find(kRecord1, dataset); break;
    case 2: name = find(kRecord2, dataset); break;
    case 3: name = find(kRecord3, dataset); break;
    default: break;
    }
    return name ? QString::fromLatin1(name) : QString();
}

QString TIptc::FormatValue(int record, int dataset, int size, TByteReader &stream)
{
    // Exactly the dataset's bytes, so no form can read into the next one.
    TByteReader data = stream.SubViewAvailable(size);
    if (isWordForm(record, dataset)) {
        if (data.Remaining() < 2)
            return {};
        return QString::number(data.ReadU16BE());
    }
    if (isByteForm(record, dataset)) {
        if (data.Remaining() < 1)
            return {};
        return QString::number(data.ReadU8());
    }
    if (size >= 256)
        return {};
    const QByteArray bytes = data.ReadBytes(data.Remaining());
    QString v = DecodeMetaText(bytes, utf8_ ? TMetaTextEncoding::Utf8 : TMetaTextEncoding::Ascii);
    if (record == 2)
        v = formatRecord2(dataset, v);
    return v;
}

void TIptc::ReadDataSet(int size, int dataset, int record, TByteReader &stream)
{
    const QString name = DataSetName(record, dataset);
    if (name.isEmpty()) {
        if (record == 1 && dataset == 90)
            utf8_ = stream.Peek(size) == QByteArrayView("\x1b%G");
        StreamSkip(stream, size);
        return;
    }
    const QString value = trimTrailing(FormatValue(record, dataset, size, stream));
    if (value.isEmpty())
        return;
    const QString lower = MetaAsciiLower(name);
    const auto it = pendingIndex_.constFind(lower);
    if (it != pendingIndex_.constEnd()) {
        pending_[*it].second += QStringLiteral(", ") + value;
        return;
    }
    pendingIndex_.insert(lower, pending_.size());
    pending_.append({name, value});
}

void TIptc::FlushPending()
{
    if (pending_.isEmpty())
        return;
    bool appendsToStored = false;
    for (const auto &p : pending_)
        if (Values.Contains(p.first))
            appendsToStored = true;

    if (!appendsToStored) {
        for (const auto &p : pending_)
            AddValue(p.first, p.second);
    } else {
        // A value already stored by an earlier block of the file grows by
        // this block's values. The store keeps the first value of a key, so
        // it is rebuilt in its order with the longer texts.
        TMetaDataDictionary merged;
        merged.FileTypes = Values.FileTypes;
        for (const auto &[key, value] : Values) {
            const auto it = pendingIndex_.constFind(key);
            if (it == pendingIndex_.constEnd())
                merged.AddValue(key, value);
            else
                merged.AddValue(key, value + QStringLiteral(", ") + pending_[*it].second);
        }
        for (const auto &p : pending_)
            merged.AddValue(p.first, p.second);
        Values = std::move(merged);
    }
    pending_.clear();
    pendingIndex_.clear();
}

void TIptc::ReadFromStream(TByteReader &stream)
{
    BeginRead();
    pending_.clear();
    pendingIndex_.clear();
    utf8_ = false;
    if (stream.AtEnd())
        return;
    if (stream.ReadU8() == 0x1C)
        stream.Skip(-1);
    else
        StreamSkip(stream, 11);  // the rest of a Photoshop resource header with an empty name

    try {
        ReadDataSets(stream);
    } catch (...) {
        FlushPending();
        throw;
    }
    FlushPending();
}

void TIptc::ReadDataSets(TByteReader &stream)
{
    while (stream.Remaining() > 5) {
        const std::uint8_t marker = stream.ReadU8();
        const int record = stream.ReadU8();
        const int dataset = stream.ReadU8();
        const int size = stream.ReadU16BE();
        if (marker != 0x1C) {
            stream.Seek(stream.Size());
            return;
        }
        // The IIM extended-length form is not read.
        if (size & 0x8000)
            return;
        ReadDataSet(size, dataset, record, stream);
    }
}
