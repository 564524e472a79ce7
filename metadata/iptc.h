#pragma once

// Reader of an IPTC block (IIM datasets), bare or inside a Photoshop image
// resource. Each dataset with a name is stored under that name; repeated
// datasets (Keywords) accumulate as "a, b, c" in file order.
//
// A block that ends inside a dataset ends the read quietly, keeping what was
// read: a truncated block must not cost the file its other metadata. Texts
// are US-ASCII unless the block declares UTF-8 (CodedCharacterSet 1:90 =
// ESC % G), in which case they are read as UTF-8.

#include "metadata/metadata.h"

#include <QHash>
#include <QList>
#include <QString>
#include <utility>

class TIptc : public TMetaData
{
public:
    TIptc() = default;
    // The stream stands at the first dataset or at the resource header; the
    // rest of the stream is the block.
    void ReadFromStream(TByteReader &Stream) override;

    // The name of a dataset, empty when it has none.
    static QString DataSetName(int Record, int Dataset);
    // Reads the dataset's data (exactly size bytes, fewer at the end of the
    // stream) and returns its value text; empty when there is none.
    QString FormatValue(int Record, int Dataset, int Size, TByteReader &Stream);
    // One dataset, during ReadFromStream.
    void ReadDataSet(int Size, int Dataset, int Record, TByteReader &Stream);

private:
    // Values of the block being read, in file order; merged into Values at
    // the end of the read, so repeated datasets append in linear time.
    void FlushPending();
    void ReadDataSets(TByteReader &Stream);

    QList<std::pair<QString, QString>> FPending;
    QHash<QString, qsizetype> FPendingIndex;  // lower-cased name -> index
    bool FUtf8 = false;
};
