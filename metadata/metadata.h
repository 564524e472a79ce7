#pragma once

// The base of every metadata reader: a per-file key/value store with child
// readers for embedded blocks, the process-wide registry of every key ever
// stored, the file kinds and the date-text parser for metadata dates.
//
// Threading: window thread only. The key registry is process-wide and has no
// lock; readers must not run on other threads without adding one.

#include "platform/Types.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

class TByteReader;

// The kind of a file. The ordinals matter: a set of kinds is one byte with
// bit n standing for ordinal n (a set holding only mftExifTool is 64).
enum TMetaFileType : std::uint8_t
{
    mftUnknown,
    mftOther,
    mftImage,
    mftVideo,
    mftAudio,
    mftDocument,
    mftExifTool,
};

class TMetaFileTypes
{
public:
    constexpr TMetaFileTypes() = default;
    constexpr TMetaFileTypes(std::initializer_list<TMetaFileType> Kinds)
    {
        for (TMetaFileType k : Kinds)
            FBits |= Bit(k);
    }
    static constexpr TMetaFileTypes FromByte(std::uint8_t B)
    {
        TMetaFileTypes s;
        s.FBits = std::uint8_t(B & 0x7F);
        return s;
    }
    constexpr std::uint8_t ToByte() const { return FBits; }
    constexpr bool Contains(TMetaFileType K) const { return (FBits & Bit(K)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr TMetaFileTypes &Include(TMetaFileType K)
    {
        FBits |= Bit(K);
        return *this;
    }
    constexpr TMetaFileTypes operator|(TMetaFileTypes O) const { return FromByte(FBits | O.FBits); }
    constexpr TMetaFileTypes &operator|=(TMetaFileTypes O)
    {
        FBits |= O.FBits;
        return *this;
    }
    constexpr bool operator==(const TMetaFileTypes &) const = default;

private:
    static constexpr std::uint8_t Bit(TMetaFileType K) { return std::uint8_t(1u << unsigned(K)); }
    std::uint8_t FBits = 0;
};

// One record of the key registry.
struct TMetaKey
{
    QString Name;  // the form the key was first stored in, anywhere in the process
    TMetaFileTypes FileTypes;  // union of the kinds of every store that added it
};

// The process-wide key registry, from lower-cased key to record. Created on
// first use, never emptied.
QHash<QString, TMetaKey> &MetaKeys();
// Creates the registry; harmless to call again.
void MetadataUnitInit();

// Lower-cases A to Z only (keys are compared ASCII-insensitively).
QString MetaAsciiLower(const QString &S);

// The store of one reader, or of one item's ExifTool values. Keys are kept
// lower-cased; the first value stored under a key stays. Iteration runs in
// the order the keys were first stored.
class TMetaDataDictionary
{
public:
    using Pair = std::pair<QString, QString>;  // lower-cased key, value

    TMetaFileTypes FileTypes;  // recorded in the key registry for keys this store adds

    // Stores the value unless the key is already there; registers the key.
    // No trimming and no test of the value.
    void AddValue(const QString &Key, const QString &Value);

    bool Contains(const QString &Key) const;  // any case
    QString Value(const QString &Key) const;  // any case; empty when absent
    bool TryGetValue(const QString &Key, QString &Value) const;
    qsizetype Count() const { return FPairs.size(); }
    bool IsEmpty() const { return FPairs.isEmpty(); }

    QList<Pair>::const_iterator begin() const { return FPairs.cbegin(); }
    QList<Pair>::const_iterator end() const { return FPairs.cend(); }

private:
    QList<Pair> FPairs;
    QHash<QString, qsizetype> FIndex;
};

class TMetaData;

// The child readers of a reader, kept sorted by Priority ascending. Owns them.
class TMetaDataList
{
public:
    TMetaFileTypes FileTypes;  // given to every child added through the list

    TMetaDataList() = default;
    TMetaDataList(const TMetaDataList &) = delete;
    TMetaDataList &operator=(const TMetaDataList &) = delete;

    // The child whose class is exactly T (no subclass matches), or null.
    template <class T> T *FindByClass() const;
    // A new child of class T with that priority, its kinds set from the list.
    template <class T> T *AddNew(std::int32_t Priority);
    // The existing child of class exactly T (it keeps its priority), or a new one.
    template <class T> T *GetOrAdd(std::int32_t Priority);

    qsizetype Count() const { return qsizetype(FItems.size()); }
    TMetaData *At(qsizetype I) const { return FItems[size_t(I)].get(); }
    auto begin() const { return FItems.cbegin(); }
    auto end() const { return FItems.cend(); }

private:
    void AddSorted(std::unique_ptr<TMetaData> Child, std::int32_t Priority);
    std::vector<std::unique_ptr<TMetaData>> FItems;
};

// Base of every metadata reader. One object per file: it reads once and then
// answers lookups, first from its own Values, then from each child in
// priority order (depth-first).
class TMetaData
{
public:
    TMetaDataList Children;
    std::int32_t Priority = 0;  // place among the children of its holder
    TMetaFileTypes FileTypes;
    std::int64_t ThumbnailOffset = 0;  // absolute stream position of the EXIF JPEG thumbnail, 0 when none
    std::int64_t ThumbnailLength = 0;
    TMetaDataDictionary Values;

    TMetaData() = default;
    virtual ~TMetaData() = default;
    TMetaData(const TMetaData &) = delete;
    TMetaData &operator=(const TMetaData &) = delete;

    // Turns a name taken from a file into a key: the first "prefix:" goes,
    // "#comment" gives empty, letters after '-' or '_' are upper-cased and
    // the '-' and '_' removed (exif:date-time_taken -> DateTimeTaken).
    virtual QString NormalizeKey(const QString &Name) const;
    // Trims trailing characters up to 32 from the value; stores unless the
    // key or the trimmed value is empty. The key is not normalised.
    virtual void AddValue(const QString &Key, const QString &Value);
    // Reads from the stream's current position; the base reads nothing.
    virtual void ReadFromStream(TByteReader &Stream);
    // Opens the file (buffered, read-only) and reads it from its start.
    // Every error passes to the caller.
    virtual void LoadFromFile(const QString &FileName);
    virtual QString GetValue(const QString &Key) const;
    virtual std::int32_t GetIntValue(const QString &Key) const;  // 0 when empty or not a number
    virtual TDateTime GetDateValue(const QString &Key) const;  // 0 when none

    // Stores the decimal text unless the key is empty or the value is 0.
    void AddIntValue(const QString &Key, std::int32_t Value);
    // First call of every ReadFromStream; a hook that does nothing.
    void BeginRead() { }
    // Sets the kinds of the reader, its store and its child list.
    void SetFileTypes(TMetaFileTypes Types);

    QString GetFirstValue(const QStringList &Keys) const;
    std::int32_t GetFirstIntValue(const QStringList &Keys) const;
};

// Reads a text as a signed 32-bit integer; 0 when empty or not a number.
std::int32_t MetaStrToInt(const QString &S);

// Parses a metadata date text: "yyyy?mm?dd" (10 characters) or at least 19
// characters "yyyy?mm?dd?hh?nn?ss..." with an optional "utc" prefix that
// makes the result converted from UTC to local time. Separators may be any
// character; anything past the seconds is ignored. Malformed texts give 0.
TDateTime MetaStrToDateTime(const QString &S);

// One line per stored key: the registry's display name, '=', the value;
// sorted case-insensitively.
QStringList MetaDataToStringList(const TMetaDataDictionary &Dict);
// Display names of every registered key not seen only in ExifTool output, sorted.
QStringList GetKnownMetaKeys();
// Display names of every registered key whose kinds hold that kind, sorted.
QStringList GetKnownMetaKeysEx(TMetaFileType Kind);

template <class T> T *TMetaDataList::FindByClass() const
{
    for (const auto &p : FItems)
        if (typeid(*p) == typeid(T))
            return static_cast<T *>(p.get());
    return nullptr;
}

template <class T> T *TMetaDataList::AddNew(std::int32_t Priority)
{
    auto child = std::make_unique<T>();
    T *raw = child.get();
    AddSorted(std::move(child), Priority);
    return raw;
}

template <class T> T *TMetaDataList::GetOrAdd(std::int32_t Priority)
{
    if (T *found = FindByClass<T>())
        return found;
    return AddNew<T>(Priority);
}
