#pragma once
// What the weather pane decides, without its window: the place lists, the
// chosen city and the stored weather in section "Weather" of VUVIVI.INI,
// when to fetch, and what to show once a fetch has ended. The window shows
// the lists, text and picture this class gives it and forwards the user's
// choices.
//
// Settings of section "Weather": Uid (the chosen city, default 1), Day (the
// local date of the stored weather, "%04d%02d%02d"), City, Date, Weather,
// Temp and Wind (the stored weather), Server (the weather service,
// "http://host[:port]"; empty fetches nothing).
//
// Threads: the user-interface thread (the loop given), for every method and
// for the view's and notify's calls; the fetch runs on a thread of its own
// and reports back through this object's token.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadLoop.h"
#include "ini/IniFile.h"
#include "interfaces/IWeather.h"
#include "weather/WeatherDB.h"
#include "weather/WeatherThread.h"

class IWeatherPaneView {
public:
    // text for 9000; picture: the file for 9004 under the application folder.
    virtual void ShowWeatherText(const std::wstring& text, const std::wstring& picture) = 0;

protected:
    ~IWeatherPaneView() = default;
};

class CWeatherPane {
public:
    struct Entry {
        std::uint32_t uid = 0;
        std::wstring name;
    };
    // folder: the application folder with its trailing '/', holding
    // remind.db, VUVIVI.INI and Languages/. today: the local date as
    // "%04d%02d%02d" (the tests give their own day).
    CWeatherPane(IThreadLoop& loop, std::wstring folder, IWeatherNotify& notify, IWeatherPaneView& view,
                 std::function<std::string()> today = {}, int fetchSeconds = 15);
    ~CWeatherPane();

    // Opens the lists, selects the stored city and shows its stored weather
    // or fetches today's.
    void Init();
    // Stops a fetch and closes the database (the pane's release).
    void Release();

    const std::vector<Entry>& Provinces() const { return m_provinces; }
    const std::vector<Entry>& Cities() const { return m_cities; }
    std::uint32_t SelectedProvince() const { return m_province; }
    std::uint32_t SelectedCity() const { return m_city; }
    bool Fetching() const { return m_thread != nullptr; }

    // The province chosen in its list: its cities, the first selected.
    void SelectProvince(std::uint32_t uid);
    void SelectCity(std::uint32_t uid) { m_city = uid; }
    // "预订": stores and fetches the selected city when it is another than
    // the stored one. The window hides afterwards in every case.
    void Choose();

    static std::string Today();
    // The picture for a weather text: snow, thunder, rain, cloud, else clear.
    static std::wstring PictureFor(const std::wstring& text);

private:
    void Fetch(std::uint32_t uid, const std::string& city);
    void OnFetchDone();
    void ShowWeather(const std::wstring& city, const std::wstring& date, const std::wstring& weather,
                     const std::wstring& temp, const std::wstring& wind);
    std::uint32_t StoredUid() const;

    const std::wstring m_folder;
    IWeatherNotify& m_notify;
    IWeatherPaneView& m_view;
    const std::function<std::string()> m_today;
    const int m_fetchSeconds;
    CIniFile m_ini;
    CWeatherDB m_db;
    std::vector<Entry> m_provinces;
    std::vector<Entry> m_cities;
    std::uint32_t m_province = 0;
    std::uint32_t m_city = 0;
    std::unique_ptr<CWeatherThread> m_thread;
    std::uint32_t m_fetchUid = 0;
    CLoopToken m_token;  // last: goes first
};
