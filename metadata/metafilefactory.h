#pragma once

// Chooses the metadata reader and the file kinds of a file from its extension
// alone, and gives the file-type text of the item list. The tables are built
// on first use and only read afterwards (window thread).
//
// An entry's ReaderName is the reader the extension belongs to; ReaderClass
// makes that reader.

#include "metadata/metadata.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

using TMetaDataClass = std::unique_ptr<TMetaData> (*)();

template <class T> std::unique_ptr<TMetaData> CreateMetaReader()
{
    return std::make_unique<T>();
}

struct TMetaFileFactoryEntry
{
    QString ReaderName;  // "TJpegMeta"; empty for extensions without a reader
    TMetaDataClass ReaderClass = nullptr;  // null for no reader
    TMetaFileTypes FileTypes;
};

class TMetaFileFactory
{
public:
    TMetaFileFactory() = delete;

    // Adds one entry under each extension (with its dot); an extension
    // registered twice throws EMetaDataError.
    static void Register(
        const QString &ReaderName, TMetaDataClass ReaderClass, const QStringList &Extensions, TMetaFileTypes FileTypes);
    static void RegisterReaders();
    static void RegisterDescriptions();

    // A new reader for the extension (any case, with its dot) with the
    // entry's kinds set, or null. Nothing is read.
    static std::unique_ptr<TMetaData> CreateReaderForExt(const QString &Ext);
    // CreateReaderForExt of the name's extension (from its last '.' on).
    static std::unique_ptr<TMetaData> CreateReader(const QString &FileName);
    // The entry's kinds; {mftUnknown} when the extension is not registered.
    static TMetaFileTypes GetFileTypes(const QString &Ext);
    // The registered entry, or null.
    static const TMetaFileFactoryEntry *FindEntry(const QString &Ext);
    // Every registered extension, in registration order.
    static QStringList Extensions();
    // The MIME database's comment for the name's extension, else the
    // fallback table, else the extension upper-cased (".XYZ"; empty when none).
    static QString GetFileTypeDescription(const QString &FileName);

    // The extension of a file name or path, dot included; empty when none.
    static QString ExtractExt(const QString &FileName);
};

// Builds the tables; harmless to call again.
void MetaFileFactoryInit();
