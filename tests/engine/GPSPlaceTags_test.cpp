// Covers core/uGPSCacher installed as the runner's GPS handler, seen through
// the place-name tags of engine/TagsMedia.
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/uConfig.h"
#include "core/uGPSCacher.h"
#include "engine/BatchRunner.h"
#include "engine/uTagParser.h"
#include "support/LocalWebServer.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Normalize runs before Expand, so the tests can write tags in their display form, such as <GPS
// City>. The 0 is the same in all calls, so results differ only by pattern and item.
QString Expand(const QString &Pattern, TRenInfo &I)
{
    TTagParser &Parser = TagParser();
    return Parser.Expand(Parser.Normalize(Pattern), 0, I);
}

class GPSPlaceTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The failure count is static and outlives a test, so it is reset here and again in
        // TearDown. Otherwise failed lookups of one test could influence the next.
        TGPSCacher::SetFailureCount(0);
        Config().ImageGpsPopulationMin = 1000;
        // The handler is static too, which is why TearDown takes it out again.
        TBatchRunner::SetGpsLookupHandler(&FetchGpsLocations);
        for (int I = 0; I < 3; ++I) {
            auto *Item = new TRenInfo(QStringLiteral("/tmp/gpstags/%1.jpg").arg(I), true);
            // Items 0 and 1 have a position and item 2 has none, although it is given coordinates
            // as well. The flag alone must keep it out of the request.
            Item->SetGpsExists(I < 2);
            Item->SetGpsLatitudeDegrees(48 + I);
            Item->SetGpsLatitudeDirection(QStringLiteral("N"));
            Item->SetGpsLongitudeDegrees(2);
            Item->SetGpsLongitudeDirection(QStringLiteral("E"));
            List.Add(Item);
        }
        Runner.Items = &List;
        // Prepare comes after the list is filled and assigned, so the runner sees all three items.
        Runner.Prepare();
    }
    void TearDown() override
    {
        TBatchRunner::SetGpsLookupHandler(nullptr);
        TGPSCacher::SetFailureCount(0);
    }
    TBatchList List;
    TBatchRunner Runner;
};

TEST_F(GPSPlaceTags, TheFirstPlaceTagLooksUpTheWholeList)
{
    TLocalWebServer Server;
    ASSERT_TRUE(Server.Start());
    // The answer holds one object per requested position, in request order. The second leaves out
    // the country fields.
    Server.Handler = [](const QUrl &) {
        return TLocalWebServer::TAnswer {
            200, "[{\"city\":\"Ville/Nord\",\"country\":\"Nimbria\",\"country_short\":\"NB\"},{\"city\":\"Est\"}]"};
    };
    // The slash in Ville/Nord comes out as a dash, since a tag value must not add a folder level
    // to a file name.
    EXPECT_EQ(Expand(QStringLiteral("<GPS City> <GPS Country> <GPS Country Short>"), *List.GetItem(0)),
        QStringLiteral("Ville-Nord Nimbria NB"));
    EXPECT_EQ(Expand(QStringLiteral("<GPS City>"), *List.GetItem(1)), QStringLiteral("Est"));
    // Five tag expansions could have asked separately; one request for four tags on two items
    // shows that the first tag fetched both. ASSERT guards the index on the next line.
    ASSERT_EQ(Server.Requests.size(), 1);
    // Positions are written as latitude,longitude with four decimals and joined by semicolons: 48
    // and 2 become 48.0000,2.0000.
    EXPECT_EQ(QUrlQuery(Server.Requests[0]).queryItemValue(QStringLiteral("xy")),
        QStringLiteral("48.0000,2.0000;49.0000,2.0000"));
    // The item without a position asks nothing and says so.
    EXPECT_EQ(Expand(QStringLiteral("<GPS City>"), *List.GetItem(2)), QString());
    EXPECT_EQ(List.GetItem(2)->ErrorCode(), scNoGps);
    EXPECT_EQ(Server.Requests.size(), 1);
}

TEST_F(GPSPlaceTags, NoServiceGivesEmptyNamesAndNoError)
{
    // The test starts no server for this address, so the lookup fails.
    qputenv("NIMBREL_SERVICE_URL", "http://127.0.0.1:9/");
    EXPECT_EQ(Expand(QStringLiteral("[<GPS City>|<GPS State>]"), *List.GetItem(0)), QStringLiteral("[|]"));
    EXPECT_EQ(List.GetItem(0)->ErrorCode(), scOk);
    // The item stays marked as not fetched, so a failure can be told from a place without names.
    EXPECT_FALSE(List.GetItem(0)->GpsLocationFetched());
}

}  // namespace
