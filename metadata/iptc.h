#pragma once

// Reader of an IPTC block (IIM datasets), bare or inside a Photoshop image
// resource. Each dataset with a name is stored under that name; repeated
// datasets (Keywords) accumulate as "a, b, c" in file order.
//
// A block that ends inside a dataset ends the read quietly, keeping what was
// read: a truncated block must not cost the file its other metadata. Texts
// are US-ASCII unless the block declares UTF-8 (CodedCharacterSet 1:90 =
// ESC % G), in which case they are read as UTF-8.

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

#include "metadata/metadata.h"

class TIptc : public TMetaData {
public:
    TIptc() = default;
    // The stream stands at the first dataset or at the resource header; the
    // rest of the stream is the block.
    void ReadFromStream(TByteReader &stream) override;

    // The name of a dataset, empty when it has none.
    static QString DataSetName(int record, int dataset);
    // Reads the dataset's data (exactly size bytes, fewer at the end of the
    // stream) and returns its value text; empty when there is none.
    QString FormatValue(int record, int dataset, int size, TByteReader &stream);
    // One dataset, during ReadFromStream.
    void ReadDataSet(int size, int dataset, int record, TByteReader &stream);

private:
    // Values of the block being read, in file order; merged into Values at
    // the end of the read, so repeated datasets append in linear time.
    void FlushPending();
    void ReadDataSets(TByteReader &stream);

    QList<std::pair<QString, QString>> pending_;
    QHash<QString, qsizetype> pendingIndex_;  // lower-cased name -> index
    bool utf8_ = false;
};
