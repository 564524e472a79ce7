#pragma once

#include "metadata/metadata.h"

#include <QByteArray>

// Reader of the meta part ("meta.xml") of OpenDocument packages (.odt,
// .ods, .odp): the meta elements by normalised name and the document
// statistics by normalised attribute name. Of repeated elements only the
// first value is kept.
class TOdfMeta : public TMetaData
{
public:
    void LoadFromFile(const QString &FileName) override;
    // Stores the values of a meta part. Throws EMetaDataError on bad XML.
    void ReadMetaPart(const QByteArray &Bytes);
};
