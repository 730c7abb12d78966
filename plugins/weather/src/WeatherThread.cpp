/*
 * Downloads one city's weather page over plain HTTP on a worker thread and cuts five fields out of
 * it. Start keeps the city and runs the thread; FetchWeather builds the address, HttpGet brings
 * the page and ParseWeather reads it. The result is left under m_mutex, then the done callback is
 * posted to the owner's loop, where TakeResult picks it up. Stop may come from another thread at
 * any time: it interrupts the socket both sides share and waits for the worker.
 */
#include "weather/WeatherThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "weather/ZipDeCompress.h"

namespace {

// The page's address after the service's: the city's bytes go unencoded,
// as the service reads them.
constexpr const char* kPagePath = "/mapanel/index1.php?city=";
// An address of exactly this size still passes, while a request has to stay below its own limit,
// so 254 bytes is the longest one sent.
constexpr std::size_t kAddressBytes = 255;
constexpr std::size_t kRequestBytes = 255;

}  // namespace

CWeatherThread::CWeatherThread(std::string server, CLoopToken& owner, std::function<void()> done, int seconds)
    : m_server(std::move(server)), m_owner(owner), m_done(std::move(done)), m_seconds(seconds)
{
}

CWeatherThread::~CWeatherThread()
{
    Stop();
}

bool CWeatherThread::Start(const std::string& city)
{
    m_city = city;
    return StartThread();
}

void CWeatherThread::Stop()
{
    // The order matters: stopping the socket wakes a worker blocked in a network call, the wait
    // lets it finish, and only then is the socket closed, when the worker no longer uses it.
    m_socket.Stop();
    WaitForStop();
    m_socket.Close();
}

std::optional<tagWEATHER_ITEM> CWeatherThread::TakeResult()
{
    std::lock_guard lock(m_mutex);
    // Empties m_result as it hands it over, so a second call gets nothing.
    return std::exchange(m_result, std::nullopt);
}

void CWeatherThread::ThreadProcMain()
{
    FetchWeather();
    // Posted after failures too, so the owner learns that the fetch has ended; an empty TakeResult
    // is what tells a failure apart.
    m_owner.Post(m_done);
}

bool CWeatherThread::FetchWeather()
{
    std::string server = m_server;
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    if (server.empty())
        return false;
    const std::string url = server + kPagePath + m_city;
    if (url.size() > kAddressBytes)
        return false;
    tagURL_INFO info;
    if (!SplitUrl(url, info))
        return false;
    const std::optional<std::string> page = HttpGet(info);
    if (!page)
        return false;
    tagWEATHER_ITEM item;
    if (!ParseWeather(*page, item))
        return false;
    // Locked only to store the result, not during the network calls, so TakeResult does not wait
    // for a slow server.
    std::lock_guard lock(m_mutex);
    m_result = std::move(item);
    return true;
}

bool CWeatherThread::SplitUrl(const std::string& url, tagURL_INFO& info)
{
    std::string rest = url;
    if (const auto scheme = rest.find("http://"); scheme != std::string::npos)
        rest = rest.substr(scheme + 7);
    const auto slash = rest.find('/');
    info.path = slash == std::string::npos ? "/" : rest.substr(slash);
    info.hostPart = rest.substr(0, slash);
    info.host = info.hostPart;
    info.port = 80;
    if (const auto colon = info.hostPart.find(':'); colon != std::string::npos) {
        info.host = info.hostPart.substr(0, colon);
        const std::string digits = info.hostPart.substr(colon + 1);
        char* end = nullptr;
        // strtol stops at the first character that is no digit, so "8x" leaves end on the x and
        // fails the test below; a number too big for long comes back as the largest long and fails
        // the range.
        const long port = std::strtol(digits.c_str(), &end, 10);
        // A port that is no number would connect nowhere: refused here.
        if (digits.empty() || *end != '\0' || port < 1 || port > 65535)
            return false;
        info.port = static_cast<std::uint16_t>(port);
    }
    return !info.host.empty();
}

std::string CWeatherThread::FormatRequest(const tagURL_INFO& info)
{
    std::string request = "GET " + info.path +
                          " HTTP/1.1\r\nAccept:*/*\r\nAccept-Language:zh-cn\r\nUser-Agent: Mozilla/4.0 (compatible; "
                          "MSIE 5.01; Windows NT 5.0)\r\nHost:" +
                          info.hostPart + "\r\n\r\n";
    // A request cut to its buffer would be a different request.
    return request.size() < kRequestBytes ? request : std::string();
}

std::optional<std::string> CWeatherThread::HttpGet(const tagURL_INFO& info)
{
    const std::uint32_t ip = CSyncSocket::Resolve(info.host.c_str());
    if (ip == 0 || !m_socket.Create(1))
        return std::nullopt;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(info.port);
    // Resolve's number is in host byte order and sockaddr_in wants network order; 0 was refused
    // above as a failed lookup.
    address.sin_addr.s_addr = htonl(ip);
    // m_seconds is handed to each socket call separately, so a whole fetch can last longer than
    // that.
    if (!m_socket.Connect(address, m_seconds))
        return std::nullopt;
    const std::string request = FormatRequest(info);
    if (request.empty())
        return std::nullopt;
    const int length = static_cast<int>(request.size());
    if (m_socket.SendAll(request.data(), length, m_seconds) != length)
        return std::nullopt;

    std::string header;
    // Read byte by byte so that nothing of the body is taken with the header. The size is tested
    // before each read, so a header whose blank line ends exactly at the limit is still accepted.
    for (;;) {
        if (header.size() == kWeatherHeaderBytes)
            return std::nullopt;
        char byte = 0;
        if (m_socket.ReceiveAll(&byte, 1, m_seconds) != 1)
            return std::nullopt;
        header.push_back(byte);
        if (header.size() >= 4 && header.compare(header.size() - 4, 4, "\r\n\r\n") == 0)
            break;
    }
    // The length is the only way the end of the body is known here, so a chunked reply without
    // this field is refused. The match is exact, including case and the one space; 16 is the
    // length of that text.
    const auto field = header.find("Content-Length: ");
    if (field == std::string::npos)
        return std::nullopt;
    const long bodyLength = std::atol(header.c_str() + field + 16);
    // Checked before any allocation: the length is the server's word.
    if (bodyLength < 1 || bodyLength > kWeatherBodyLimit)
        return std::nullopt;
    std::string body(static_cast<std::size_t>(bodyLength), '\0');
    if (m_socket.ReceiveAll(body.data(), static_cast<int>(bodyLength), m_seconds) != bodyLength)
        return std::nullopt;
    if (header.find("Content-Encoding: gzip") != std::string::npos) {
        char* inflated = nullptr;
        const unsigned long produced = ZipDeCompress(body.data(), body.size(), &inflated);
        // ZipDeCompress allocates with new[], and the caller owns the buffer.
        const std::unique_ptr<char[]> owned(inflated);
        // A body that does not inflate is left to the parser as it came.
        if (inflated != nullptr)
            body.assign(inflated, produced);
    }
    return body;
}

bool CWeatherThread::CutField(const std::string& page, std::size_t pos, std::string& field)
{
    // The search may go byte by byte: the second byte of a GBK character is 0x40 or higher, so it
    // is never '<' (0x3C).
    const auto end = page.find('<', pos);
    if (end == std::string::npos)
        return false;
    std::size_t cut = pos;
    while (cut < end) {
        // A GBK lead byte (0x81-0xFE) starts a two-byte character.
        const auto c = static_cast<unsigned char>(page[cut]);
        const std::size_t width = c >= 0x81 && c <= 0xFE && cut + 1 < end ? 2 : 1;
        // The test is on the whole character. With a limit of 49, 48 bytes of two-byte text stop
        // there, since the next character would reach 50.
        if (cut + width - pos > kWeatherFieldBytes)
            break;
        cut += width;
    }
    field = page.substr(pos, cut - pos);
    return true;
}

bool CWeatherThread::ParseWeather(const std::string& page, tagWEATHER_ITEM& item)
{
    static const std::string kBig = "<span class=\"big-cn\">";
    static const std::string kWeather = "class=\"weather\">";
    static const std::string kTemp = "class=\"weatheren\">";
    tagWEATHER_ITEM found;
    // In page order. The same marker introduces date, city and wind, and only the advancing pos
    // tells them apart, so reordering the steps would mix up the fields.
    const std::pair<const std::string*, std::string*> steps[] = {
        {&kBig, &found.date},  {&kBig, &found.city}, {&kWeather, &found.weather},
        {&kTemp, &found.temp}, {&kBig, &found.wind},
    };
    std::size_t pos = 0;
    for (const auto& [marker, field] : steps) {
        const auto at = page.find(*marker, pos);
        if (at == std::string::npos)
            return false;
        pos = at + marker->size();
        if (!CutField(page, pos, *field))
            return false;
    }
    // Reached only with all five fields found; a page that fails halfway leaves item untouched.
    item = std::move(found);
    return true;
}
