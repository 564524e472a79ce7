// Covers core/uGPSCacher and core/StuffWeb (download limits) against a local server.
#include "core/BatchList.h"
#include "core/RenInfo.h"
#include "core/StatusCodes.h"
#include "core/StuffWeb.h"
#include "core/uConfig.h"
#include "core/uGPSCacher.h"
#include "support/LocalWebServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Item I sits at latitude (I + 1) / 100 north, longitude (I + 1) / 100 west.
void AddGpsItems(TBatchList &List, int Count, bool WithGps = true)
{
    for (int I = 0; I < Count; ++I) {
        auto *Item = new TRenInfo(QStringLiteral("/tmp/gps/%1.jpg").arg(I), true);
        Item->SetErrorCode(scOk);  // as a run prepares it
        Item->SetGpsExists(WithGps);
        Item->SetGpsLatitudeDegrees((I + 1) / 100.0);
        Item->SetGpsLatitudeDirection(QStringLiteral("N"));
        // Degrees stay positive and the direction letter gives the sign: item 0 goes out as
        // 0.0100,-0.0100.
        Item->SetGpsLongitudeDegrees((I + 1) / 100.0);
        Item->SetGpsLongitudeDirection(QStringLiteral("W"));
        List.Add(Item);
    }
}

// Splits the xy value at its semicolons. Without an xy value the list still has one entry, an
// empty string, so a size of 1 alone proves no position.
QStringList Positions(const QUrl &Target)
{
    return QUrlQuery(Target).queryItemValue(QStringLiteral("xy")).split(QLatin1Char(';'));
}

// One object per asked position, the city naming the position.
TLocalWebServer::TAnswer EchoCities(const QUrl &Target, int Drop = 0)
{
    QByteArray Body = "[";
    const QStringList P = Positions(Target);
    // Drop leaves out objects at the end while the JSON stays well formed, so 70 positions with
    // Drop 1 give a valid list of 69.
    for (int I = 0; I < P.size() - Drop; ++I)
        Body += (I ? ",{" : "{") + QByteArray("\"city\":\"C") + P.at(I).toUtf8()
            + "\",\"state\":\"S\",\"state_short\":\"SS\",\"country\":\"K\",\"country_short\":\"KS\"}";
    return {200, Body + "]"};
}

// Gives each test its own server and list. The failure count is static in TGPSCacher and outlives
// a fixture, so it is cleared on both sides of a test; the population minimum lives in the shared
// Config() and is put back by the next SetUp.
class GPSCacherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        TGPSCacher::SetFailureCount(0);
        Config().ImageGpsPopulationMin = 1000;
    }
    void TearDown() override { TGPSCacher::SetFailureCount(0); }
    TLocalWebServer Server;
    TBatchList List;
};

TEST_F(GPSCacherTest, BatchesOf70InListOrderAndEveryNameStored)
{
    // 150 items split into 70, 70 and 10. The item added after them has no position and must not
    // make the last batch 11.
    AddGpsItems(List, 150);
    auto *NoGps = new TRenInfo(QStringLiteral("/tmp/gps/none.jpg"), true);
    List.Add(NoGps);
    Server.Handler = [](const QUrl &T) { return EchoCities(T); };
    FetchGpsLocations(&List);

    ASSERT_EQ(Server.Requests.size(), 3);
    EXPECT_EQ(Positions(Server.Requests[0]).size(), 70);
    EXPECT_EQ(Positions(Server.Requests[1]).size(), 70);
    EXPECT_EQ(Positions(Server.Requests[2]).size(), 10);
    EXPECT_EQ(Server.Requests[0].path(), QStringLiteral("/geo"));
    EXPECT_EQ(Positions(Server.Requests[0]).first(), QStringLiteral("0.0100,-0.0100"));
    EXPECT_EQ(Positions(Server.Requests[2]).last(), QStringLiteral("1.5000,-1.5000"));
    EXPECT_FALSE(Server.Requests[0].query().contains(QStringLiteral("population")));

    TRenInfo *Last = List.GetItem(149);
    EXPECT_TRUE(Last->GpsLocationFetched());
    EXPECT_EQ(Last->GpsCity(), QStringLiteral("C1.5000,-1.5000"));
    EXPECT_EQ(Last->GpsState(), QStringLiteral("S"));
    EXPECT_EQ(Last->GpsStateShort(), QStringLiteral("SS"));
    EXPECT_EQ(Last->GpsCountry(), QStringLiteral("K"));
    EXPECT_EQ(Last->GpsCountryShort(), QStringLiteral("KS"));
    EXPECT_EQ(Last->ErrorCode(), scOk);
    EXPECT_FALSE(NoGps->GpsLocationFetched());

    // Everything is fetched: a second lookup asks nothing.
    FetchGpsLocations(&List);
    EXPECT_EQ(Server.Requests.size(), 3);
}

TEST_F(GPSCacherTest, PopulationKeyOnlyAbove1000)
{
    AddGpsItems(List, 1);
    // The key carries the minimum less one: 5000 is sent as 4999 and 1001 as 1000, while 1000
    // sends no key at all.
    Config().ImageGpsPopulationMin = 5000;
    Server.Handler = [](const QUrl &T) { return EchoCities(T); };
    FetchGpsLocations(&List);
    ASSERT_EQ(Server.Requests.size(), 1);
    EXPECT_EQ(Server.Requests[0].query(), QStringLiteral("population=4999&xy=0.0100,-0.0100"));
    EXPECT_EQ(TGPSCacher::RequestQuery({{QStringLiteral("1,2"), nullptr}}, 1000), QStringLiteral("xy=1,2"));
    EXPECT_EQ(
        TGPSCacher::RequestQuery({{QStringLiteral("1,2"), nullptr}}, 1001), QStringLiteral("population=1000&xy=1,2"));
}

TEST_F(GPSCacherTest, WrongCountGives120ToTheWholeBatch)
{
    AddGpsItems(List, 70);
    Server.Handler = [](const QUrl &T) { return EchoCities(T, 1); };
    FetchGpsLocations(&List);
    // With 69 answers for 70 positions no answer can be tied to an item with certainty, so even
    // items that could have had a name get the error and an empty city.
    for (int I = 0; I < 70; ++I) {
        EXPECT_EQ(List.GetItem(I)->ErrorCode(), scInvalidGeoResult) << I;
        EXPECT_TRUE(List.GetItem(I)->GpsLocationFetched());
        EXPECT_EQ(List.GetItem(I)->GpsCity(), QString());
    }
    EXPECT_EQ(TGPSCacher::FailureCount(), 0);
}

TEST_F(GPSCacherTest, BadAnswersGive119AndCountFailures)
{
    // In turn: no JSON, an object in place of the list, a list of the right length whose element
    // is no object, a list that never closes, and a good list with text after it.
    const QList<QByteArray> Bodies = {"<html>not json</html>", "{\"city\":\"x\"}", "[1]", "[[", "[{\"city\":\"a\"}]x"};
    for (const QByteArray &Body : Bodies) {
        TBatchList L;
        AddGpsItems(L, 1);
        Server.Handler = [Body](const QUrl &) { return TLocalWebServer::TAnswer {200, Body}; };
        TGPSCacher::SetFailureCount(0);
        FetchGpsLocations(&L);
        EXPECT_EQ(L.GetItem(0)->ErrorCode(), scNoGeoResult) << Body.constData();
        EXPECT_TRUE(L.GetItem(0)->GpsLocationFetched());
        EXPECT_EQ(TGPSCacher::FailureCount(), 1) << Body.constData();
    }
}

TEST_F(GPSCacherTest, TheEleventhLookupAsksNothing)
{
    Server.Handler = [](const QUrl &) { return TLocalWebServer::TAnswer {200, "not json"}; };
    // Each round sends both items in one request and adds one failure, so ten rounds give ten
    // requests and a count of 10.
    for (int Round = 0; Round < 10; ++Round) {
        TBatchList L;
        AddGpsItems(L, 2);
        FetchGpsLocations(&L);
        EXPECT_EQ(L.GetItem(1)->ErrorCode(), scNoGeoResult);
    }
    EXPECT_EQ(Server.Requests.size(), 10);
    EXPECT_EQ(TGPSCacher::FailureCount(), 10);

    // The server would answer properly now, so the unchanged request count shows that the failure
    // count of 10 stops the lookup. The items are still marked as fetched, with the same error as
    // a bad answer.
    Server.Handler = [](const QUrl &T) { return EchoCities(T); };
    AddGpsItems(List, 3);
    FetchGpsLocations(&List);
    EXPECT_EQ(Server.Requests.size(), 10);
    for (int I = 0; I < 3; ++I) {
        EXPECT_EQ(List.GetItem(I)->ErrorCode(), scNoGeoResult);
        EXPECT_TRUE(List.GetItem(I)->GpsLocationFetched());
    }
}

TEST_F(GPSCacherTest, NoAnswerLeavesItemsPendingWithoutCountingAFailure)
{
    AddGpsItems(List, 2);
    // The body would pass as a list of two objects; the status 500 alone makes this no answer.
    Server.Handler = [](const QUrl &) { return TLocalWebServer::TAnswer {500, "[{},{}]"}; };
    FetchGpsLocations(&List);
    EXPECT_FALSE(List.GetItem(0)->GpsLocationFetched());
    EXPECT_EQ(List.GetItem(0)->ErrorCode(), scOk);
    EXPECT_EQ(TGPSCacher::FailureCount(), 0);

    // Nothing listens at all: the place names stay empty, nothing hangs.
    qputenv("NIMBREL_SERVICE_URL", "http://127.0.0.1:9/");
    FetchGpsLocations(&List);
    EXPECT_FALSE(List.GetItem(1)->GpsLocationFetched());
    EXPECT_EQ(List.GetItem(1)->GpsCity(), QString());

    // A later access asks again and gets the names.
    qputenv("NIMBREL_SERVICE_URL", Server.BaseUrl().toUtf8());
    Server.Handler = [](const QUrl &T) { return EchoCities(T); };
    FetchGpsLocations(&List);
    EXPECT_EQ(List.GetItem(1)->GpsCity(), QStringLiteral("C0.0200,-0.0200"));
}

TEST_F(GPSCacherTest, NamesAreCleanedAndMissingOrOddMembersAreEmpty)
{
    AddGpsItems(List, 1);
    Server.Handler = [](const QUrl &) {
        const QByteArray Long(5000, 'a');
        // The server sends JSON escapes for a line break, a zero character and a right-to-left
        // override; all three are removed and the slash stays. The number and the object are not
        // turned into text, and state_short is absent.
        return TLocalWebServer::TAnswer {200,
            "[{\"city\":\"Pa\\nr/is\\u0000\\u202e\",\"state\":7,\"country\":{\"x\":1},\"country_short\":\"" + Long
                + "\"}]"};
    };
    FetchGpsLocations(&List);
    TRenInfo *Item = List.GetItem(0);
    EXPECT_EQ(Item->GpsCity(), QStringLiteral("Par/is"));
    EXPECT_EQ(Item->GpsState(), QString());
    EXPECT_EQ(Item->GpsStateShort(), QString());
    EXPECT_EQ(Item->GpsCountry(), QString());
    EXPECT_EQ(Item->GpsCountryShort().size(), TGPSCacher::MaxNameLength);
}

TEST_F(GPSCacherTest, DownloadRefusesForeignHttpOversizeAndErrors)
{
    Server.Handler = [](const QUrl &T) {
        if (T.path() == QStringLiteral("/big"))
            return TLocalWebServer::TAnswer {200, QByteArray(4096, 'x')};
        return TLocalWebServer::TAnswer {200, "hello"};
    };
    EXPECT_EQ(DownloadUrlText(Server.BaseUrl() + "small"), QStringLiteral("hello"));
    // The limit is inclusive: 4096 bytes pass at 4096, and at 4095 the result is empty, not a
    // shortened text.
    EXPECT_EQ(DownloadUrlText(Server.BaseUrl() + "big", 5000, 4096).size(), 4096);
    EXPECT_EQ(DownloadUrlText(Server.BaseUrl() + "big", 5000, 4095), QString());
    EXPECT_EQ(DownloadUrlTextHere(Server.BaseUrl() + "small", 5000), QStringLiteral("hello"));
    // The oversized download counts as well: its request reached the server before the limit cut
    // in.
    EXPECT_EQ(Server.Requests.size(), 4);

    // Plain http passes for the loopback addresses below but not for a named host or a private
    // address such as 10.0.0.1. ftp fails even on loopback, and https passes for a foreign host.
    EXPECT_FALSE(IsAllowedWebUrl(QUrl(QStringLiteral("http://example.com/geo"))));
    EXPECT_FALSE(IsAllowedWebUrl(QUrl(QStringLiteral("http://10.0.0.1/geo"))));
    EXPECT_FALSE(IsAllowedWebUrl(QUrl(QStringLiteral("ftp://127.0.0.1/geo"))));
    EXPECT_FALSE(IsAllowedWebUrl(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_TRUE(IsAllowedWebUrl(QUrl(QStringLiteral("http://127.0.0.1:8/geo"))));
    EXPECT_TRUE(IsAllowedWebUrl(QUrl(QStringLiteral("http://[::1]:8/geo"))));
    EXPECT_TRUE(IsAllowedWebUrl(QUrl(QStringLiteral("https://example.com/geo"))));
    EXPECT_EQ(DownloadUrlText(QStringLiteral("http://example.com/geo")), QString());

    // Without the variable the base is a built-in https address. Only its start is checked, so
    // nothing is sent.
    qunsetenv("NIMBREL_SERVICE_URL");
    EXPECT_TRUE(WebServiceBase().startsWith(QStringLiteral("https://")));
}

TEST_F(GPSCacherTest, ASilentServerTimesOut)
{
    // Accepts the connection, never answers.
    QTcpServer Silent;
    ASSERT_TRUE(Silent.listen(QHostAddress::LocalHost, 0));
    const QString Url = QStringLiteral("http://127.0.0.1:%1/geo").arg(Silent.serverPort());
    // The second argument limits the wait; without a limit this call would have no reason to
    // return.
    EXPECT_EQ(DownloadUrlText(Url, 300), QString());
}

}  // namespace
