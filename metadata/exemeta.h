#pragma once

#include "metadata/metadata.h"

#include <QHash>
#include <QString>

// Reader of the version resource of Windows executables (.exe, PE32 and
// PE32+): product, versions, company and description from the string table
// of the first language. The resource tree and the version blocks are
// walked with bounds on every offset and caps on depth and entry counts.
class TExeMeta : public TMetaData
{
public:
    void LoadFromFile(const QString &FileName) override;
    void ReadFromStream(TByteReader &Stream) override;

    // The strings of the first string table of a version resource
    // (VS_VERSIONINFO); empty when there is none. Throws EMetaReadError on
    // a block that runs outside the data.
    static QHash<QString, QString> ReadVersionStrings(TByteReader &Resource);
    // The version resource's bytes, or an empty stream when the file is no
    // PE file or has none.
    static TByteReader FindVersionResource(TByteReader &Stream);
};
