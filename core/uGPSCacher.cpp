/*
 * Turns the coordinates of a list's items into place names through a web service. Lookup gathers
 * the items that still need a place, cuts them into batches and sends each batch as one request.
 * The answer is matched to its batch by position alone, so order and size must agree. An item
 * stops being pending through its fetched flag, which is set after a good answer and after an
 * unusable one. The failure count belongs to the process, not to one object.
 */
#include "core/uGPSCacher.h"

#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffWeb.h"
#include "core/uConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <atomic>

namespace {

// Counts requests whose answer was no JSON array of objects. An empty answer or an array of the
// wrong size does not raise it.
std::atomic<int> GFailures {0};

// An answer of many thousand positions is not ours; this bounds the parse.
constexpr qint64 MaxAnswerBytes = 1024 * 1024;

void SetFirstCode(TRenInfo *Item, qint32 Code)
{
    // An error recorded earlier on the item stays; only an item still at scOk takes the new code.
    if (Item->ErrorCode() == scOk)
        Item->SetErrorCode(Code);
}

void MarkFailed(const TGPSCacher::TPending &Batch, qint32 Code)
{
    for (const auto &Pair : Batch) {
        SetFirstCode(Pair.second, Code);
        // The flag goes on failed items too, so CollectPending skips them and a bad answer is not
        // asked for again.
        Pair.second->SetGpsLocationFetched(true);
    }
}

// A name from the service goes into file names: no control or format
// characters (no hidden direction marks), bounded length. The tags clean
// it further as every other value.
QString CleanName(const QJsonValue &Value)
{
    if (!Value.isString())
        return QString();
    const QString Raw = Value.toString();
    QString Out;
    Out.reserve(qMin(Raw.size(), qsizetype(TGPSCacher::MaxNameLength)));
    for (const QChar C : Raw) {
        // The limit counts UTF-16 units that were kept; skipped characters do not use it up.
        if (Out.size() >= TGPSCacher::MaxNameLength)
            break;
        const QChar::Category Cat = C.category();
        if (Cat == QChar::Other_Control || Cat == QChar::Other_Format || Cat == QChar::Separator_Line
            || Cat == QChar::Separator_Paragraph)
            continue;
        Out += C;
    }
    // A surrogate pair cut in half at the limit is dropped.
    if (!Out.isEmpty() && Out.back().isHighSurrogate())
        Out.chop(1);
    return Out.trimmed();
}

}  // namespace

int TGPSCacher::FailureCount()
{
    return GFailures.load();
}
void TGPSCacher::SetFailureCount(int Value)
{
    GFailures.store(Value);
}

TGPSCacher::TPending TGPSCacher::CollectPending()
{
    TPending Result;
    if (!FItems)
        return Result;
    for (int I = 0; I < FItems->Count(); ++I) {
        TRenInfo *Item = FItems->GetItem(I);
        if (!Item->GpsExists() || Item->GpsLocationFetched())
            continue;
        // Past the limit the item is settled here without a request.
        if (GFailures.load() >= MaxFailures) {
            SetFirstCode(Item, scNoGeoResult);
            Item->SetGpsLocationFetched(true);
            continue;
        }
        Result.append({Item->LatitudeStr() + QLatin1Char(',') + Item->LongitudeStr(), Item});
    }
    return Result;
}

void TGPSCacher::Lookup()
{
    const TPending Pending = CollectPending();
    TPending Batch;
    for (const auto &Pair : Pending) {
        Batch.append(Pair);
        // 150 pending items go out as 70, 70 and, after the loop, 10.
        if (Batch.size() == BatchSize) {
            QueryService(Batch);
            Batch.clear();
        }
    }
    if (!Batch.isEmpty())
        QueryService(Batch);
}

QString TGPSCacher::RequestQuery(const TPending &Batch, int PopulationMin)
{
    QString Query;
    // The service is sent the minimum less one: 5000 gives "population=4999&", while 1000 or less
    // sends no population part.
    if (PopulationMin > 1000)
        Query = QStringLiteral("population=") + QString::number(PopulationMin - 1) + QLatin1Char('&');
    Query += QStringLiteral("xy=");
    for (int I = 0; I < Batch.size(); ++I) {
        if (I > 0)
            Query += QLatin1Char(';');
        Query += Batch.at(I).first;
    }
    return Query;
}

void TGPSCacher::QueryService(const TPending &Batch)
{
    if (Batch.isEmpty())
        return;
    const QUrl Url = WebServiceUrl(QStringLiteral("geo"), RequestQuery(Batch, Config().ImageGpsPopulationMin));
    const QString Answer = DownloadUrlText(Url.toString(QUrl::FullyEncoded), DefaultDownloadTimeoutMs, MaxAnswerBytes);
    // No answer at all: the items stay pending, so a later access asks again.
    if (Answer.isEmpty())
        return;

    QJsonParseError Error;
    const QJsonDocument Doc = QJsonDocument::fromJson(Answer.toUtf8(), &Error);
    bool Valid = Error.error == QJsonParseError::NoError && Doc.isArray();
    const QJsonArray Array = Doc.array();
    if (Valid)
        for (const QJsonValue &V : Array)
            if (!V.isObject()) {
                Valid = false;
                break;
            }
    if (!Valid) {
        GFailures.fetch_add(1);
        MarkFailed(Batch, scNoGeoResult);
        return;
    }
    // With unequal sizes no place can be assigned to an item by position, so the whole batch is
    // given up.
    if (Array.size() != Batch.size()) {
        MarkFailed(Batch, scInvalidGeoResult);
        return;
    }
    for (int I = 0; I < Batch.size(); ++I)
        ParseAnswer(Batch.at(I).second, Array.at(I).toObject());
}

void TGPSCacher::ParseAnswer(TRenInfo *Item, const QJsonObject &Answer)
{
    // A missing key reads as a non-string value, which CleanName turns into an empty text, so an
    // old name is overwritten.
    Item->SetGpsCity(CleanName(Answer.value(QLatin1String("city"))));
    Item->SetGpsState(CleanName(Answer.value(QLatin1String("state"))));
    Item->SetGpsStateShort(CleanName(Answer.value(QLatin1String("state_short"))));
    Item->SetGpsCountry(CleanName(Answer.value(QLatin1String("country"))));
    Item->SetGpsCountryShort(CleanName(Answer.value(QLatin1String("country_short"))));
    Item->SetGpsLocationFetched(true);
}

void FetchGpsLocations(TBatchList *Items)
{
    TGPSCacher(Items).Lookup();
}
