/*
 * Keeps a weather pane's state: provinces and cities read from remind.db, the chosen city, and the
 * weather last shown, stored in VUVIVI.INI. Init shows the stored weather when its day is today's
 * and otherwise starts a fetch; Choose stores a new city and fetches it. A fetch runs on a
 * CWeatherThread and ends in OnFetchDone, which shows the result and may start the next one. A set
 * m_thread marks a fetch as running.
 */
#include "weather/WeatherPane.h"

#include <cstdio>
#include <ctime>

#include "base/TextConv.h"

namespace {

const std::wstring kSection = L"Weather";

}  // namespace

// File names are appended to folder as they are, so it has to end with a separator. An empty today
// falls back to the local clock.
CWeatherPane::CWeatherPane(IThreadLoop& loop, std::wstring folder, IWeatherNotify& notify, IWeatherPaneView& view,
                           std::function<std::string()> today, int fetchSeconds)
    : m_folder(std::move(folder)),
      m_notify(notify),
      m_view(view),
      m_today(today ? std::move(today) : std::function<std::string()>(&CWeatherPane::Today)),
      m_fetchSeconds(fetchSeconds),
      m_ini(m_folder + L"VUVIVI.INI"),
      m_token(loop)
{
}

CWeatherPane::~CWeatherPane()
{
    Release();
}

std::string CWeatherPane::Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Zero-padded: without the padding 11 January and 1 November read alike.
    char day[48];
    std::snprintf(day, sizeof day, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return day;
}

std::wstring CWeatherPane::PictureFor(const std::wstring& text)
{
    // In this order: thunder with rain shows the thunder picture.
    const std::pair<const wchar_t*, const wchar_t*> pictures[] = {{L"雪", L"Languages/a4.gif"},
                                                                  {L"雷", L"Languages/a3.gif"},
                                                                  {L"雨", L"Languages/a2.gif"},
                                                                  {L"云", L"Languages/a1.gif"}};
    // The first listed word found anywhere in the text wins: 小雨转多云 holds both 雨 and 云 and gets
    // a2.gif.
    for (const auto& [word, picture] : pictures)
        if (text.find(word) != std::wstring::npos)
            return picture;
    return L"Languages/a0.gif";
}

std::uint32_t CWeatherPane::StoredUid() const
{
    // Without a stored Uid the city is number 1, so a first start has something to fetch.
    return static_cast<std::uint32_t>(m_ini.ReadInt(L"Uid", kSection, 1));
}

void CWeatherPane::Init()
{
    if (!m_db.Open(m_folder + L"remind.db"))
        return;
    m_provinces.clear();
    for (const tagPROVINCE_ITEM& p : m_db.GetProvinces())
        m_provinces.push_back({p.uid, PA2W(p.name)});
    const std::uint32_t uid = StoredUid();
    tagCITY_ITEM city;
    if (!m_db.GetCity(uid, city))
        return;
    SelectProvince(city.parentid);
    // Must follow SelectProvince, which has just set m_city to the province's first city.
    m_city = uid;
    if (m_ini.ReadString(L"Day", kSection, L"") != PA2W(m_today())) {
        Fetch(uid, city.name);
        return;
    }
    ShowWeather(m_ini.ReadString(L"City", kSection, L""), m_ini.ReadString(L"Date", kSection, L""),
                m_ini.ReadString(L"Weather", kSection, L""), m_ini.ReadString(L"Temp", kSection, L""),
                m_ini.ReadString(L"Wind", kSection, L""));
}

void CWeatherPane::Release()
{
    // The token goes before the thread, so that a completion posted while Stop waits finds it
    // already cancelled.
    m_token.Cancel();
    if (m_thread) {
        m_thread->Stop();
        m_thread.reset();
    }
    m_db.Close();
}

void CWeatherPane::SelectProvince(std::uint32_t uid)
{
    std::vector<tagCITY_ITEM> cities;
    if (!m_db.GetCities(uid, cities))
        return;
    m_province = uid;
    m_cities.clear();
    for (const tagCITY_ITEM& c : cities)
        m_cities.push_back({c.uid, PA2W(c.name)});
    // 0 stands for no city; Choose does nothing with it.
    m_city = m_cities.empty() ? 0 : m_cities.front().uid;
}

void CWeatherPane::Choose()
{
    tagCITY_ITEM city;
    if (m_city == 0 || !m_db.GetCity(m_city, city) || m_city == StoredUid())
        return;
    // Stored before Fetch, which returns at once while another fetch runs: OnFetchDone then finds
    // the new Uid here.
    m_ini.WriteInt(static_cast<int>(m_city), L"Uid", kSection);
    Fetch(m_city, city.name);
}

void CWeatherPane::Fetch(std::uint32_t uid, const std::string& city)
{
    // One fetch at a time; the one that ends looks at Uid again.
    if (m_thread)
        return;
    const std::string server = PW2A(m_ini.ReadString(L"Server", kSection, L""));
    if (server.empty())
        return;
    m_thread = std::make_unique<CWeatherThread>(
        server, m_token, [this] { OnFetchDone(); }, m_fetchSeconds);
    m_fetchUid = uid;
    if (!m_thread->Start(city)) {
        // A thread that did not start posts no completion, so m_thread is cleared here; left set,
        // it would block later fetches.
        m_thread->Stop();
        m_thread.reset();
    }
}

void CWeatherPane::OnFetchDone()
{
    if (!m_thread)
        return;
    if (const std::optional<tagWEATHER_ITEM> item = m_thread->TakeResult())
        ShowWeather(PA2W(item->city), PA2W(item->date), PA2W(item->weather), PA2W(item->temp), PA2W(item->wind));
    // Cleared before the check below, since Fetch does nothing while m_thread is set.
    m_thread->Stop();
    m_thread.reset();
    // A city chosen while this fetch ran: today's weather is that one's.
    const std::uint32_t stored = StoredUid();
    tagCITY_ITEM city;
    // If the fetch was for 1 and 7 was chosen meanwhile, 7 is fetched now. Equal numbers end it
    // here, even after a failure, so a dead server is not asked in a loop.
    if (stored != m_fetchUid && m_db.GetCity(stored, city))
        Fetch(stored, city.name);
}

void CWeatherPane::ShowWeather(const std::wstring& city, const std::wstring& date, const std::wstring& weather,
                               const std::wstring& temp, const std::wstring& wind)
{
    const std::wstring text =
        city + L"今日天气\r\n" + date + L"\r\n" + weather + L"\n气温：" + temp + L"\n风力：" + wind + L"\n\n";
    m_view.ShowWeatherText(text, PictureFor(text));
    m_notify.ShowWeather(city + L" " + weather + L" " + temp);
    m_ini.WriteString(PA2W(m_today()), L"Day", kSection);
    m_ini.WriteString(city, L"City", kSection);
    m_ini.WriteString(date, L"Date", kSection);
    m_ini.WriteString(weather, L"Weather", kSection);
    m_ini.WriteString(temp, L"Temp", kSection);
    m_ini.WriteString(wind, L"Wind", kSection);
}
