/*
 * Runs a small HTTP server that answers weather page requests with an invented but repeatable
 * page. Start builds a CImpl, which listens and runs an Asio loop on its own thread; there a
 * connection goes through Accept, Read, CStandinWeatherPage::Answer and End. Answer picks the
 * reply: raw bytes set beforehand, silence, a 404 or the page from PageFor, gzipped if Start asked
 * for it. The raw reply and the list of cities are shared with callers under m_mutex.
 */
#include "standin/StandinWeatherPage.h"

// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <zlib.h>

#include <boost/asio.hpp>
#include <ctime>
#include <map>

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A request line and headers are short; anything longer is no client of ours.
constexpr std::size_t kMaxRequest = 4096;
constexpr const char* kPath = "GET /mapanel/index1.php?city=";

// Compresses in one deflate call and returns an empty string on failure, which Answer takes as a
// sign to send the page plain.
std::string Gzip(const std::string& bytes)
{
    z_stream stream{};
    // 31 is the full 15-bit window plus 16, which makes zlib write a gzip header and trailer
    // instead of its own.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // Z_FINISH can end in one call only if the output has room for everything, hence the bound
    // rather than the input size.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : std::string();
}

// GBK of the page's fixed texts.
const char* const kConditions[] = {
    "\xc7\xe7",                  // 晴
    "\xb6\xe0\xd4\xc6",          // 多云
    "\xd0\xa1\xd3\xea",          // 小雨
    "\xc0\xd7\xd5\xf3\xd3\xea",  // 雷阵雨
    "\xd0\xa1\xd1\xa9",          // 小雪
};
const char* const kMonth = "\xd4\xc2";    // 月
const char* const kDay = "\xc8\xd5";      // 日
const char* const kDegrees = "\xa1\xe6";  // ℃
// The literal is split because a hex escape swallows the hex digits after it: joined, \xe7 and 3
// would be read as one escape.
const char* const kWind =
    "\xb1\xb1\xb7\xe7"
    "3-4\xbc\xb6";  // 北风3-4级

}  // namespace

class CStandinWeatherPage::CImpl {
public:
    explicit CImpl(CStandinWeatherPage& owner) : m_owner(owner), m_acceptor(m_io) {}

    bool Listen(const std::string& address, std::uint16_t port, std::string& error)
    {
        try {
            const tcp::endpoint at(asio::ip::make_address_v4(address), port);
            m_acceptor.open(at.protocol());
            m_acceptor.set_option(tcp::acceptor::reuse_address(true));
            m_acceptor.bind(at);
            m_acceptor.listen();
            // Asking for port 0 lets the system choose, so the real port is read back.
            m_port = m_acceptor.local_endpoint().port();
        } catch (const boost::system::system_error& e) {
            error = std::string("weather page: ") + e.what();
            return false;
        }
        // The first accept is queued before the thread starts, since run returns at once when the
        // loop has no work.
        Accept();
        m_thread = std::thread([this] { m_io.run(); });
        return true;
    }

    void Stop()
    {
        // Closing is posted to the loop's thread, because m_connections and the sockets are used
        // there without a lock.
        asio::post(m_io, [this] {
            boost::system::error_code ec;
            m_acceptor.close(ec);
            for (auto& [id, socket] : m_connections)
                socket->close(ec);
            m_connections.clear();
        });
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint16_t Port() const { return m_port; }

private:
    struct CConnection {
        std::shared_ptr<tcp::socket> socket;
        std::shared_ptr<asio::streambuf> in;
    };

    void Accept()
    {
        m_acceptor.async_accept([this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec)
                return;
            const std::uint64_t id = ++m_nextId;
            auto s = std::make_shared<tcp::socket>(std::move(socket));
            m_connections[id] = s;
            // The buffer's limit bounds the request: when 4096 bytes hold no blank line, the read
            // fails and the connection ends.
            Read(id, s, std::make_shared<asio::streambuf>(kMaxRequest));
            Accept();
        });
    }

    void Read(std::uint64_t id, const std::shared_ptr<tcp::socket>& socket, const std::shared_ptr<asio::streambuf>& in)
    {
        asio::async_read_until(
            *socket, *in, "\r\n\r\n", [this, id, socket, in](const boost::system::error_code& ec, std::size_t n) {
                if (ec)
                    return End(id);
                const std::string request(asio::buffers_begin(in->data()), asio::buffers_begin(in->data()) + n);
                const std::string reply = m_owner.Answer(request);
                if (reply.empty())
                    return;  // silent: held until the client gives up
                // async_write does not copy the bytes, so the handler's capture keeps them alive
                // until the write is over.
                auto bytes = std::make_shared<std::string>(reply);
                asio::async_write(*socket, asio::buffer(*bytes),
                                  [this, id, bytes](const boost::system::error_code&, std::size_t) { End(id); });
            });
    }

    void End(std::uint64_t id)
    {
        // Stop may have emptied the map before a cancelled handler gets here, so an unknown id is
        // normal.
        auto it = m_connections.find(id);
        if (it == m_connections.end())
            return;
        boost::system::error_code ec;
        it->second->shutdown(tcp::socket::shutdown_both, ec);
        it->second->close(ec);
        m_connections.erase(it);
    }

    CStandinWeatherPage& m_owner;
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    std::thread m_thread;
    std::uint16_t m_port = 0;
    std::uint64_t m_nextId = 0;
    std::map<std::uint64_t, std::shared_ptr<tcp::socket>> m_connections;
};

CStandinWeatherPage::CStandinWeatherPage() = default;

CStandinWeatherPage::~CStandinWeatherPage()
{
    Stop();
}

bool CStandinWeatherPage::Start(const std::string& address, std::uint16_t port, bool gzip, std::string& error)
{
    Stop();
    // Written while no server thread runs, so Answer can read it without the lock.
    m_gzip = gzip;
    m_impl = std::make_unique<CImpl>(*this);
    if (!m_impl->Listen(address, port, error)) {
        m_impl.reset();
        return false;
    }
    m_port = m_impl->Port();
    return true;
}

void CStandinWeatherPage::Stop()
{
    if (!m_impl)
        return;
    m_impl->Stop();
    m_impl.reset();
    m_port = 0;
}

void CStandinWeatherPage::SetRawReply(std::string bytes)
{
    std::lock_guard lock(m_mutex);
    m_raw = std::move(bytes);
}

std::vector<std::string> CStandinWeatherPage::Cities()
{
    std::lock_guard lock(m_mutex);
    return m_cities;
}

// The same city gives the same weather: the hash picks one of five conditions and a temperature
// from -5 to 14. City "A" (65) gives 65 % 5 = 0, the first condition, and 65 % 20 - 5 = 0 degrees.
std::string CStandinWeatherPage::PageFor(const std::string& city)
{
    unsigned hash = 0;
    for (const char c : city)
        hash = hash * 31 + static_cast<unsigned char>(c);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string date = std::to_string(local.tm_mon + 1) + kMonth + std::to_string(local.tm_mday) + kDay;
    const std::string temp = std::to_string(static_cast<int>(hash % 20) - 5) + kDegrees;
    return "<html><head><title>weather</title></head><body>\r\n<div class=\"day\"><span class=\"big-cn\">" + date +
           "</span></div>\r\n<div class=\"city\"><span class=\"big-cn\">" + city +
           "</span></div>\r\n<div class=\"now\"><p class=\"weather\">" + kConditions[hash % 5] +
           "</p><p class=\"weatheren\">" + temp + "</p></div>\r\n<div class=\"wind\"><span class=\"big-cn\">" + kWind +
           "</span></div>\r\n</body></html>\r\n";
}

// Cuts the city out between the fixed 29-character start and " HTTP/1."; for city AB the end is
// found at 31, so two characters remain.
std::string CStandinWeatherPage::Answer(const std::string& request)
{
    ++m_requests;
    const std::string path = kPath;
    const auto end = request.find(" HTTP/1.");
    std::string city;
    if (request.rfind(path, 0) == 0 && end != std::string::npos)
        city = request.substr(path.size(), end - path.size());
    {
        std::lock_guard lock(m_mutex);
        // Recorded before a reply is chosen, so requests answered raw, with silence or with 404
        // are listed too, as an empty string where no city was found.
        m_cities.push_back(city);
        if (!m_raw.empty())
            return m_raw;
    }
    if (m_silent)
        return {};
    if (city.empty())
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    std::string body = PageFor(city);
    std::string encoding;
    if (m_gzip) {
        if (std::string packed = Gzip(body); !packed.empty()) {
            body = std::move(packed);
            encoding = "Content-Encoding: gzip\r\n";
        }
    }
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gb2312\r\n" + encoding +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
