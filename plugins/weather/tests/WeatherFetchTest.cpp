/*
 * Tests the fetch thread against scripted peers on the loopback address, and the address
 * splitting, request building, page parsing and inflating on their own. Page, Reply and Gzip build
 * the bytes a server would send; the Fetch struct runs one complete fetch in its constructor and
 * keeps the result and the time taken. The peers play fixed scripts, so each case decides exactly
 * what arrives and when the connection closes or stays silent.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "weather/WeatherThread.h"
#include "weather/ZipDeCompress.h"

using nettest::CScriptedPeer;

namespace {

std::string Gbk(const wchar_t* text)
{
    return PW2A(text);
}

// The fields stand in the order in which ParseWeather looks for its markers: date, city, weather,
// temp, wind.
std::string Page(const std::string& date, const std::string& city, const std::string& weather, const std::string& temp,
                 const std::string& wind)
{
    return "<html><div><span class=\"big-cn\">" + date + "</span></div><div><span class=\"big-cn\">" + city +
           "</span></div><p class=\"weather\">" + weather + "</p><p class=\"weatheren\">" + temp +
           "</p><div><span class=\"big-cn\">" + wind + "</span></div></html>";
}

std::string BeijingPage()
{
    return Page(Gbk(L"12月18日 星期五"), Gbk(L"北京"), Gbk(L"晴转多云"), Gbk(L"-3℃～5℃"), Gbk(L"北风3-4级"));
}

std::string Gzip(const std::string& bytes)
{
    z_stream stream{};
    // Window bits of 31 are 15 for the window plus 16, which makes zlib write a gzip header and
    // trailer.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives the worst case, so a single deflate call with Z_FINISH can end the
    // stream; resize then cuts the string to what was written.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// extra goes between the header lines as it is, so each line in it has to bring its own line end.
std::string Reply(const std::string& body, const std::string& extra = "")
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" + extra + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// One fetch on a thread of its own, reported to this thread's loop.
struct Fetch {
    // Declared before scope and token, which both refer to it and so must be destroyed first.
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    CLoopToken token{loop};
    bool done = false;
    std::optional<tagWEATHER_ITEM> result;
    long long ms = 0;

    // Blocks until the fetch is over. The callback arrives only while WaitUntil runs the loop, and
    // the 30 seconds are there so that a lost callback fails the test instead of hanging it.
    Fetch(const std::string& server, const std::string& city, int seconds = 2)
    {
        const auto start = std::chrono::steady_clock::now();
        CWeatherThread thread(
            server, token, [this] { done = true; }, seconds);
        EXPECT_TRUE(thread.Start(city));
        EXPECT_TRUE(WaitUntil(
            loop, [this] { return done; }, 30000));
        result = thread.TakeResult();
        // Inside the measured time, so ms covers the joining of the thread as well.
        thread.Stop();
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

std::string Address(std::uint16_t port)
{
    return "http://127.0.0.1:" + std::to_string(port);
}

struct FetchRow {
    const char* name;
    std::string reply;
    bool fetched;
};

}  // namespace

TEST(WeatherFetch, RepliesOfTheWebServer)
{
    const std::string page = BeijingPage();
    std::string padded = "X-Pad: ";
    // Header of exactly 1025 bytes, and one of exactly 1024.
    const std::string plainHead = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) + "\r\n";
    // 4 is the line end plus the blank line after the padding, 7 the length of "X-Pad: ". One x
    // less gives the header of 1024 bytes.
    const std::size_t pad1025 = 1025 - plainHead.size() - 4 - 7;
    const std::string head1025 = plainHead + "X-Pad: " + std::string(pad1025, 'x') + "\r\n\r\n";
    const std::string head1024 = plainHead + "X-Pad: " + std::string(pad1025 - 1, 'x') + "\r\n\r\n";
    ASSERT_EQ(head1025.size(), 1025u);
    // Enough for date and city; the parser then finds no weather marker and refuses the page.
    const std::string twoMarkers = "<span class=\"big-cn\">a</span><span class=\"big-cn\">b</span>";
    // Gzip declared over plain text still parses, because a body that does not inflate is kept.
    // The chunked reply fails for want of a Content-Length, the short one because the peer closes
    // 10 bytes early. Cutting the page at its last closing tag leaves the wind text with no '<' to
    // end it. The bomb inflates to 5 MiB, past the limit, so the parser gets the compressed bytes
    // and finds no marker.
    const FetchRow rows[] = {
        {"plain", Reply(page), true},
        {"gzip", Reply(Gzip(page), "Content-Encoding: gzip\r\n"), true},
        {"gzip declared, sent plain", Reply(page, "Content-Encoding: gzip\r\n"), true},
        {"header of 1024 bytes", head1024 + page, true},
        {"header of 1025 bytes", head1025 + page, false},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::to_string(page.size()) + "\r\n" + page +
             "\r\n0\r\n\r\n",
         false},
        {"Content-Length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size() + 10) + "\r\n\r\n" + page,
         false},
        {"over 4 MiB announced", "HTTP/1.1 200 OK\r\nContent-Length: 4194305\r\n\r\n" + page, false},
        {"two markers", Reply(twoMarkers), false},
        {"field without a closing tag", Reply(page.substr(0, page.rfind("</span>"))), false},
        {"gzip bomb", Reply(Gzip(std::string(5u << 20, '<')), "Content-Encoding: gzip\r\n"), false},
    };
    for (const FetchRow& row : rows) {
        SCOPED_TRACE(row.name);
        CScriptedPeer peer(
            {CScriptedPeer::ExpectUntil("\r\n\r\n"), CScriptedPeer::Send(row.reply), CScriptedPeer::Close()});
        Fetch fetch(Address(peer.Port()), Gbk(L"北京"));
        // Has to be an ASSERT: the lines below read through result, which must not be empty then.
        ASSERT_EQ(fetch.result.has_value(), row.fetched);
        if (row.fetched) {
            EXPECT_EQ(fetch.result->city, Gbk(L"北京"));
            EXPECT_EQ(fetch.result->date, Gbk(L"12月18日 星期五"));
            EXPECT_EQ(fetch.result->weather, Gbk(L"晴转多云"));
            EXPECT_EQ(fetch.result->temp, Gbk(L"-3℃～5℃"));
            EXPECT_EQ(fetch.result->wind, Gbk(L"北风3-4级"));
        }
    }
}

TEST(WeatherFetch, RequestBytesWithTheExplicitPortInTheHostLine)
{
    CScriptedPeer peer(
        {CScriptedPeer::ExpectUntil("\r\n\r\n"), CScriptedPeer::Send(Reply(BeijingPage())), CScriptedPeer::Close()});
    const std::string port = std::to_string(peer.Port());
    // A name, not an address: only the part before the colon is resolved.
    Fetch fetch("http://localhost:" + port, Gbk(L"北京"));
    ASSERT_TRUE(fetch.result.has_value());
    // Compared byte for byte: the city goes out unencoded, and the Host line keeps the port that
    // is cut off before the name is resolved.
    EXPECT_EQ(peer.Received(0), "GET /mapanel/index1.php?city=" + Gbk(L"北京") +
                                    " HTTP/1.1\r\nAccept:*/*\r\nAccept-Language:zh-cn\r\nUser-Agent: Mozilla/4.0 "
                                    "(compatible; MSIE 5.01; Windows NT 5.0)\r\nHost:localhost:" +
                                    port + "\r\n\r\n");
}

TEST(WeatherFetch, SilentServerEndsTheFetchAfterOneSlice)
{
    CScriptedPeer peer({CScriptedPeer::ExpectUntil("\r\n\r\n"), CScriptedPeer::Hold()});
    Fetch fetch(Address(peer.Port()), "x", 1);
    EXPECT_FALSE(fetch.result.has_value());
    // Only a lower bound, with some slack under the one second allowed: it shows that the fetch
    // waited for the reply and did not fail early.
    EXPECT_GE(fetch.ms, 900);
}

// Three early ends: a refused connection, an empty server that fails before any socket is made,
// and a name under .invalid, a domain reserved so that it does not resolve. The constructor of
// Fetch also checks that the callback came each time.
TEST(WeatherFetch, NobodyListeningAndNoServerFetchNothing)
{
    EXPECT_FALSE(Fetch(Address(nettest::FreeLoopbackPort()), "x").result.has_value());
    EXPECT_FALSE(Fetch("", "x").result.has_value());
    EXPECT_FALSE(Fetch("http://no-such-host.invalid", "x").result.has_value());
}

TEST(WeatherFetch, StopEndsAFetchWaitingOnASilentServerAtOnce)
{
    CScriptedPeer peer({CScriptedPeer::ExpectUntil("\r\n\r\n"), CScriptedPeer::Hold()});
    CHeadlessLoop loop;
    CLoopToken token(loop);
    // The limit of 15 seconds is far above the one second allowed below, so only Stop can end the
    // wait in time.
    CWeatherThread thread(
        Address(peer.Port()), token, [] {}, 15);
    ASSERT_TRUE(thread.Start("x"));
    // Waits until part of the request has arrived, so the worker is past connecting when Stop is
    // called. No loop is run here, as the callback does nothing.
    ASSERT_TRUE(WaitUntil([&] { return peer.Received(0).size() > 10; }));
    const auto start = std::chrono::steady_clock::now();
    thread.Stop();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              1000);
    EXPECT_FALSE(thread.TakeResult().has_value());
}

TEST(WeatherFetch, SplitUrlRows)
{
    struct Row {
        const char* url;
        bool ok;
        const char* host;
        std::uint16_t port;
        const char* path;
        const char* hostPart;
    };
    // The refused ports are one below the range, one above it and one with a letter behind the
    // digit; the last row has no host at all. An address without a scheme is accepted.
    const Row rows[] = {
        {"http://weather.example/mapanel/index1.php?city=x", true, "weather.example", 80, "/mapanel/index1.php?city=x",
         "weather.example"},
        {"http://127.0.0.1:8080/a/b", true, "127.0.0.1", 8080, "/a/b", "127.0.0.1:8080"},
        {"weather.example:81/p", true, "weather.example", 81, "/p", "weather.example:81"},
        {"http://weather.example", true, "weather.example", 80, "/", "weather.example"},
        {"http://h:0/p", false, "", 0, "", ""},
        {"http://h:99999/p", false, "", 0, "", ""},
        {"http://h:8x/p", false, "", 0, "", ""},
        {"http:///p", false, "", 0, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        tagURL_INFO info;
        ASSERT_EQ(CWeatherThread::SplitUrl(row.url, info), row.ok);
        // A refused address may have filled part of info, so only the return value is checked for
        // it.
        if (!row.ok)
            continue;
        EXPECT_EQ(info.host, row.host);
        EXPECT_EQ(info.port, row.port);
        EXPECT_EQ(info.path, row.path);
        EXPECT_EQ(info.hostPart, row.hostPart);
    }
}

// The fixed text of a request is 124 bytes. With a path of 201 and a host of 1 the total is 326,
// over the limit of 255; with a path of 51 it is 176 and passes.
TEST(WeatherFetch, RequestOverItsBufferIsNotSent)
{
    tagURL_INFO info;
    ASSERT_TRUE(CWeatherThread::SplitUrl("http://h/" + std::string(200, 'a'), info));
    EXPECT_TRUE(CWeatherThread::FormatRequest(info).empty());
    ASSERT_TRUE(CWeatherThread::SplitUrl("http://h/" + std::string(50, 'a'), info));
    EXPECT_FALSE(CWeatherThread::FormatRequest(info).empty());
}

TEST(WeatherParse, LongFieldsAreCutAtACharacterBoundary)
{
    std::wstring thirty;
    for (int i = 0; i < 30; ++i)
        thirty += L'雨';
    struct Row {
        std::string text;
        std::string expected;
    };
    // The limit is 49 bytes. One letter and 24 characters fill it exactly, while two letters and
    // 23 characters make 48 and the next would reach 50. The empty text has '<' right behind its
    // marker and is a valid empty field.
    const Row rows[] = {
        {Gbk(thirty.c_str()), Gbk(thirty.substr(0, 24).c_str())},                // 60 bytes: 48
        {"a" + Gbk(thirty.c_str()), "a" + Gbk(thirty.substr(0, 24).c_str())},    // 61 bytes: 49
        {"ab" + Gbk(thirty.c_str()), "ab" + Gbk(thirty.substr(0, 23).c_str())},  // 62 bytes: 48
        {std::string(60, 'x'), std::string(49, 'x')},
        {"", ""},
    };
    for (const Row& row : rows) {
        tagWEATHER_ITEM item;
        ASSERT_TRUE(CWeatherThread::ParseWeather(Page("d", "c", row.text, "t", "w"), item));
        EXPECT_EQ(item.weather, row.expected);
        EXPECT_LE(item.weather.size(), kWeatherFieldBytes);
        // The fields around the long one must not suffer from the cut: the next search starts from
        // the marker's end in the page, not from the shortened text.
        EXPECT_EQ(item.date, "d");
        EXPECT_EQ(item.wind, "w");
    }
}

TEST(WeatherZip, GrowsPastTheFirstBufferAndStopsABomb)
{
    // 1 MiB of text inflates from a few kilobytes: the buffer doubles from
    // twice the input many times over.
    std::string text;
    for (int i = 0; text.size() < (1u << 20); ++i)
        text += "line " + std::to_string(i % 97) + " of the weather page\n";
    std::string gz = Gzip(text);
    char* out = nullptr;
    const unsigned long produced = ZipDeCompress(gz.data(), gz.size(), &out);
    // Takes the buffer before the first ASSERT, which would otherwise leave the function without
    // freeing it.
    std::unique_ptr<char[]> owned(out);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(produced, text.size());
    EXPECT_EQ(std::string(out, produced), text);
    EXPECT_EQ(out[produced], '\0');

    std::string bomb = Gzip(std::string(5u << 20, 'a'));
    // Deliberately not null, to show that a failed call resets the pointer instead of leaving it
    // as it was.
    char* none = reinterpret_cast<char*>(1);
    EXPECT_EQ(ZipDeCompress(bomb.data(), bomb.size(), &none), 0u);
    EXPECT_EQ(none, nullptr);

    std::string plain = "not compressed";
    // The first two bytes are neither a gzip nor a zlib header, so inflate fails on its first
    // call.
    EXPECT_EQ(ZipDeCompress(plain.data(), plain.size(), &none), 0u);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(ZipDeCompress(nullptr, 5, &none), 0u);
    EXPECT_EQ(ZipDeCompress(plain.data(), 0, &none), 0u);
}
