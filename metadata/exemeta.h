#pragma once

#include <QHash>
#include <QString>

#include "metadata/metadata.h"

// Reader of the version resource of Windows executables (.exe, PE32 and
// PE32+): product, versions, company and description from the string table
// of the first language. The resource tree and the version blocks are
// walked with bounds on every offset and caps on depth and entry counts.
class TExeMeta : public TMetaData {
public:
    void LoadFromFile(const QString &fileName) override;
    void ReadFromStream(TByteReader &stream) override;

    // The strings of the first string table of a version resource
    // (VS_VERSIONINFO); empty when there is none. Throws EMetaReadError on
    // a block that runs outside the data.
    static QHash<QString, QString> ReadVersionStrings(TByteReader &resource);
    // The version resource's bytes, or an empty stream when the file is no
    // PE file or has none.
    static TByteReader FindVersionResource(TByteReader &stream);
};
