/*
 * Tests the pane as a whole: a real remind.db and VUVIVI.INI in a temporary folder, a local web
 * site that counts requests, and fakes that record what the pane shows. The fixture builds these
 * in SetUp, and Pane creates a pane with a fixed day in place of the clock. Fetches complete only
 * while WaitUntil runs m_loop, so what is checked straight after a call is what the pane did by
 * itself. The last tests cover the picture choice and the city list file.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "base/CppSQLite3.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "ini/IniFile.h"
#include "nettest/ChildProcess.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinWeatherPage.h"
#include "weather/CityList.h"
#include "weather/WeatherPane.h"

namespace {

// The first word of a line is the province, the others its cities; Beijing is therefore both a
// province and a city.
const char* kCities =
    "北京 北京 海淀\n"
    "河北 石家庄 保定 张家口\n"
    "广东 广州 深圳\n";

// What the stand-in page says of a city, as the pane shows it.
struct CExpected {
    std::wstring city, date, weather, temp, wind;
};
// Runs the site's page through the same parser, so the tests hold no copy of its weather texts.
// What they check is the pane's handling, not the parsing.
CExpected Expected(const wchar_t* city)
{
    tagWEATHER_ITEM item;
    EXPECT_TRUE(CWeatherThread::ParseWeather(CStandinWeatherPage::PageFor(PW2A(city)), item));
    return {PA2W(item.city), PA2W(item.date), PA2W(item.weather), PA2W(item.temp), PA2W(item.wind)};
}
// The same layout as the line the pane gives to IWeatherNotify.
std::wstring Summary(const wchar_t* city)
{
    const CExpected e = Expected(city);
    return e.city + L" " + e.weather + L" " + e.temp;
}

// Keeps each line, so the tests can count how often weather was shown; CView keeps only the latest
// text.
struct CNotify : IWeatherNotify {
    std::vector<std::wstring> lines;
    void ShowWeather(const std::wstring& text) override { lines.push_back(text); }
};

struct CView : IWeatherPaneView {
    std::wstring text;
    std::wstring picture;
    void ShowWeatherText(const std::wstring& t, const std::wstring& p) override
    {
        text = t;
        picture = p;
    }
};

class WeatherPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // Port 0 lets the system choose a free port, so Server can be written to the INI file only
        // after this.
        ASSERT_TRUE(m_site.Start("127.0.0.1", 0, false, error)) << error;
        CppSQLite3DB db;
        db.open(FSPath2WCS(m_dir.File("remind.db")));
        // The two tables as the database's schema has them.
        db.execDML(
            "CREATE TABLE Province(uid INTEGER PRIMARY KEY, name TEXT);"
            "CREATE TABLE City(uid INTEGER PRIMARY KEY, name TEXT, cityid TEXT, parentid INTEGER);");
        CCityList list;
        ASSERT_TRUE(list.Parse(kCities));
        ASSERT_TRUE(list.Write(db));
        m_ini.WriteString(L"http://127.0.0.1:" + std::to_wstring(m_site.Port()), L"Server", L"Weather");
    }

    // The slash is added because the pane appends its file names directly to the folder. day is
    // captured by copy, as the pane goes on calling the function after this one has returned.
    std::unique_ptr<CWeatherPane> Pane(const std::string& day = "20261218")
    {
        return std::make_unique<CWeatherPane>(
            m_loop, FSPath2WCS(m_dir.Path() + "/"), m_notify, m_view, [day] { return day; }, 2);
    }

    nettest::CTempDir m_dir;
    // Uses m_dir in its initializer and so must be declared after it.
    CIniFile m_ini{FSPath2WCS(m_dir.File("VUVIVI.INI"))};
    CStandinWeatherPage m_site;
    CHeadlessLoop m_loop;
    CScopedThreadLoop m_scope{&m_loop};
    CNotify m_notify;
    CView m_view;
};

}  // namespace

TEST_F(WeatherPane, FirstStartFetchesCityOneAndASecondStartThatDayAsksNothing)
{
    {
        auto pane = Pane();
        // Nothing has stored a Uid yet, so the pane takes city 1, whose parent is province 1.
        pane->Init();
        EXPECT_EQ(pane->SelectedProvince(), 1u);
        EXPECT_EQ(pane->SelectedCity(), 1u);
        ASSERT_EQ(pane->Cities().size(), 2u);
        EXPECT_EQ(pane->Provinces().size(), 3u);
        ASSERT_TRUE(WaitUntil(m_loop, [&] { return !m_notify.lines.empty() && !pane->Fetching(); }));
    }
    EXPECT_EQ(m_site.Requests(), 1);
    EXPECT_EQ(m_site.Cities().at(0), PW2A(L"北京"));
    const CExpected beijing = Expected(L"北京");
    EXPECT_EQ(m_notify.lines.back(), Summary(L"北京"));
    EXPECT_EQ(m_view.text, L"北京今日天气\r\n" + beijing.date + L"\r\n" + beijing.weather + L"\n气温：" + beijing.temp +
                               L"\n风力：" + beijing.wind + L"\n\n");
    EXPECT_EQ(m_view.picture, CWeatherPane::PictureFor(m_view.text));
    EXPECT_EQ(m_ini.ReadString(L"Day", L"Weather", L""), L"20261218");

    // Cleared so that what is checked below can come only from the second pane.
    m_notify.lines.clear();
    m_view = CView();
    auto again = Pane();
    // The stored day matches, so Init shows the stored weather before it returns; no waiting is
    // needed for the checks that follow.
    again->Init();
    EXPECT_FALSE(again->Fetching());
    EXPECT_EQ(m_site.Requests(), 1);
    ASSERT_EQ(m_notify.lines.size(), 1u);
    EXPECT_EQ(m_notify.lines[0], Summary(L"北京"));
    EXPECT_EQ(m_view.picture, CWeatherPane::PictureFor(m_view.text));
}

TEST_F(WeatherPane, DaysAreZeroPaddedSoJanuaryEleventhIsNotNovemberFirst)
{
    m_ini.WriteString(L"2027111", L"Day", L"Weather");  // the unpadded text of either day
    auto pane = Pane("20270111");
    pane->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 1 && !pane->Fetching(); }));
    EXPECT_EQ(m_ini.ReadString(L"Day", L"Weather", L""), L"20270111");
    // The first pane is gone before the second opens the same database and INI file.
    pane.reset();
    // The day stored by now is 20270111, which differs from 20271101, so a second request has to
    // follow.
    auto november = Pane("20271101");
    november->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 2 && !november->Fetching(); }));
}

TEST_F(WeatherPane, ChoosingTheStoredCityOnlyHidesAndAnotherFetchesIt)
{
    auto pane = Pane();
    pane->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 1 && !pane->Fetching(); }));
    // The selected city is still the stored one, so Choose returns without a fetch.
    pane->Choose();
    EXPECT_FALSE(pane->Fetching());
    EXPECT_EQ(m_site.Requests(), 1);

    pane->SelectProvince(2);
    ASSERT_EQ(pane->Cities().size(), 3u);
    EXPECT_EQ(pane->Cities()[0].name, L"石家庄");
    EXPECT_EQ(pane->Cities()[2].name, L"张家口");
    // Choosing a province selects its first city by itself; the next line moves to the second one.
    EXPECT_EQ(pane->SelectedCity(), pane->Cities()[0].uid);
    pane->SelectCity(pane->Cities()[1].uid);
    pane->Choose();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 2 && !pane->Fetching(); }));
    EXPECT_EQ(m_site.Cities().at(1), PW2A(L"保定"));
    EXPECT_EQ(m_notify.lines.back(), Summary(L"保定"));
    EXPECT_EQ(m_ini.ReadInt(L"Uid", L"Weather", 0), static_cast<int>(pane->Cities()[1].uid));
}

TEST_F(WeatherPane, ACityChosenDuringAFetchIsFetchedWhenItEnds)
{
    // The silent site counts the request but sends no reply, which keeps the first fetch running
    // while another city is chosen.
    m_site.SetSilent(true);
    auto pane = Pane();
    pane->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 1; }));
    pane->SelectProvince(3);
    pane->SelectCity(pane->Cities()[1].uid);  // 深圳
    // Only stores the Uid, since Fetch returns while a thread exists; OnFetchDone picks it up
    // later.
    pane->Choose();
    EXPECT_EQ(m_site.Requests(), 1);  // no second fetch while one runs
    m_site.SetSilent(false);
    // The first fetch ends with its slice; the chosen city's follows.
    ASSERT_TRUE(WaitUntil(
        m_loop, [&] { return m_site.Requests() == 2 && !pane->Fetching(); }, 20000));
    EXPECT_EQ(m_site.Cities().at(1), PW2A(L"深圳"));
    // The first fetch ended without a result and showed nothing, so the only line is the chosen
    // city's.
    ASSERT_EQ(m_notify.lines.size(), 1u);
    EXPECT_EQ(m_notify.lines.back(), Summary(L"深圳"));
    EXPECT_EQ(m_ini.ReadString(L"City", L"Weather", L""), L"深圳");
}

TEST_F(WeatherPane, GzipPagesAndScriptedFailuresChangeNothing)
{
    m_site.SetGzip(true);
    auto pane = Pane();
    pane->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 1 && !pane->Fetching(); }));
    EXPECT_EQ(m_notify.lines.back(), Summary(L"北京"));
    // An empty body is refused by HttpGet, so the fetch ends without a result and the stored
    // weather has to stay as it was.
    m_site.SetRawReply("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    pane->SelectProvince(2);
    pane->Choose();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 2 && !pane->Fetching(); }));
    EXPECT_EQ(m_notify.lines.size(), 1u);
    EXPECT_EQ(m_ini.ReadString(L"City", L"Weather", L""), L"北京");
}

TEST_F(WeatherPane, ReleaseDuringAFetchEndsAtOnce)
{
    m_site.SetSilent(true);
    auto pane = Pane();
    pane->Init();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_site.Requests() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    pane->Release();
    // Well under the 2 seconds the fetch could still wait, so the time shows that Release
    // interrupts it.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              1000);
    EXPECT_FALSE(pane->Fetching());
    EXPECT_TRUE(m_notify.lines.empty());
}

TEST_F(WeatherPane, StoredCityMissingOrNoServerShowsAndFetchesNothing)
{
    // No city has this number: Init still lists the provinces, then returns before it selects one
    // or fetches.
    m_ini.WriteInt(999, L"Uid", L"Weather");
    auto pane = Pane();
    pane->Init();
    EXPECT_EQ(pane->Provinces().size(), 3u);
    EXPECT_TRUE(pane->Cities().empty());
    EXPECT_FALSE(pane->Fetching());
    pane.reset();
    m_ini.WriteInt(1, L"Uid", L"Weather");
    // The city exists now, but without a server Fetch returns before it makes a thread.
    m_ini.WriteString(L"", L"Server", L"Weather");
    auto unset = Pane();
    unset->Init();
    EXPECT_FALSE(unset->Fetching());
    EXPECT_EQ(m_site.Requests(), 0);
    EXPECT_TRUE(m_notify.lines.empty());
}

TEST(WeatherPicture, FirstMatchInTheOrderSnowThunderRainCloud)
{
    // The first three texts each hold two of the words, so they depend on the order: 雷阵雨 is
    // thunder before rain, 雨夹雪 snow before rain. The last holds none and gets the default picture.
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"雷阵雨", L"Languages/a3.gif"}, {L"雨夹雪", L"Languages/a4.gif"}, {L"小雨转多云", L"Languages/a2.gif"},
        {L"多云", L"Languages/a1.gif"},   {L"晴", L"Languages/a0.gif"},
    };
    for (const auto& [text, picture] : rows)
        EXPECT_EQ(CWeatherPane::PictureFor(text), picture) << PW2A(text);
}

TEST(CityList, TheProjectFileHasTheProvincialDivisionsWithBeijingFirst)
{
    CCityList list;
    ASSERT_TRUE(list.Load(KV_CITY_LIST)) << list.Error();
    ASSERT_EQ(list.Provinces().size(), 34u);
    // Beijing has to come first because the pane falls back to city 1 when no Uid is stored.
    EXPECT_EQ(list.Provinces()[0].name, "北京");
    EXPECT_EQ(list.Provinces()[0].cities.at(0), "北京");

    nettest::CTempDir dir;
    CppSQLite3DB db;
    db.open(FSPath2WCS(dir.File("remind.db")));
    EXPECT_FALSE(list.Write(db));  // no tables: nothing made here
    db.execDML(
        "CREATE TABLE Province(uid INTEGER PRIMARY KEY, name TEXT);"
        "CREATE TABLE City(uid INTEGER PRIMARY KEY, name TEXT, cityid TEXT, parentid INTEGER);");
    ASSERT_TRUE(list.Write(db));
    ASSERT_TRUE(list.Write(db));  // again: replaced, not doubled
    EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM Province"), 34);
    CWeatherDB weather;
    // The connection that wrote the tables is closed before CWeatherDB opens the same file.
    db.close();
    ASSERT_TRUE(weather.Open(FSPath2WCS(dir.File("remind.db"))));
    tagCITY_ITEM city;
    ASSERT_TRUE(weather.GetCity(1, city));
    EXPECT_EQ(city.name, PW2A(L"北京"));
    EXPECT_EQ(city.parentid, 1u);
    EXPECT_FALSE(weather.GetCity(100000, city));
}

TEST(CityList, LinesWithoutCitiesAreRefused)
{
    CCityList list;
    EXPECT_FALSE(list.Parse("北京 北京\n河北\n"));
    EXPECT_NE(list.Error().find("line 2"), std::string::npos);
    EXPECT_TRUE(list.Provinces().empty());
    // Comment lines, blank lines and Windows line ends are accepted, and the line end does not
    // stick to the last city's name.
    EXPECT_TRUE(list.Parse("# comment\r\n\r\n北京 北京\r\n"));
    EXPECT_EQ(list.Provinces().at(0).cities.at(0), "北京");
}
