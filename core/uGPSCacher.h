#pragma once

// Reverse geocoding of a run's items: the first place name asked for looks
// up every pending item of the list, 70 positions per request. After ten
// failed requests the process asks no more and marks items at once.

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

class TBatchList;
class TRenInfo;

class TGPSCacher
{
public:
    using TPending = QList<QPair<QString, TRenInfo *>>;  // (position text, item)

    static constexpr int BatchSize = 70;
    static constexpr int MaxFailures = 10;
    // Longest place name kept from an answer; the rest is cut.
    static constexpr int MaxNameLength = 200;

    explicit TGPSCacher(TBatchList *Items)
        : FItems(Items)
    {
    }

    void Lookup();
    TPending CollectPending();
    void QueryService(const TPending &Batch);
    static void ParseAnswer(TRenInfo *Item, const QJsonObject &Answer);
    // The query text of one request ("population=4999&xy=lat,lng;...").
    static QString RequestQuery(const TPending &Batch, int PopulationMin);

    // Failed requests of this process. The setter is for tests only.
    static int FailureCount();
    static void SetFailureCount(int Value);

private:
    TBatchList *FItems;
};

// The runner's GPS handler: one TGPSCacher over the run's list.
void FetchGpsLocations(TBatchList *Items);
