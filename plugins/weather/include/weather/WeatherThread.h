#pragma once
// One fetch of today's weather for a city: a plain HTTP/1.1 request for the
// weather page, the body (inflated when the server sent it gzip-encoded) and
// five texts cut out of its HTML.
//
// Threads: Start, Stop and TakeResult on the owner's thread (the pane's);
// the fetch runs on the thread's own, which touches only the object's
// fields and, when it ends, whatever the outcome, posts `done` through the
// owner's token. The owner reads the result after that call and then stops
// the thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "base/Thread.h"
#include "base/ThreadLoop.h"
#include "syncsocket/SyncSocket.h"

// The five texts in the page's code page (GBK), at most kWeatherFieldBytes
// each.
struct tagWEATHER_ITEM {
    std::string city;
    std::string weather;
    std::string temp;
    std::string wind;
    std::string date;
};

struct tagURL_INFO {
    std::string host;  // the name or address to resolve
    std::uint16_t port = 80;
    std::string path;      // from the first "/" on
    std::string hostPart;  // host with ":port" when the address had one: the Host line
};

// A text longer than this is cut (a peer's buffer holds 49 bytes and a NUL).
inline constexpr std::size_t kWeatherFieldBytes = 49;
// Header and body limits: a weather page is a few kilobytes.
inline constexpr std::size_t kWeatherHeaderBytes = 1024;
inline constexpr long kWeatherBodyLimit = 4l << 20;

class CWeatherThread : public CThread {
public:
    // server: "http://host[:port]"; seconds: each network wait's slice.
    CWeatherThread(std::string server, CLoopToken& owner, std::function<void()> done, int seconds = 15);
    ~CWeatherThread() override;

    // city: the name in GBK, sent as its bytes. False when the thread cannot
    // be started.
    bool Start(const std::string& city);
    // Wakes a wait of the fetch, waits for the thread and closes its socket.
    void Stop();
    std::optional<tagWEATHER_ITEM> TakeResult();

    // Parts of one fetch, for the tests.
    static bool SplitUrl(const std::string& url, tagURL_INFO& info);
    // The request, or empty when it would not fit its 255-byte buffer.
    static std::string FormatRequest(const tagURL_INFO& info);
    static bool ParseWeather(const std::string& page, tagWEATHER_ITEM& item);
    // The text before the next "<" from pos, cut to kWeatherFieldBytes on a
    // GBK character boundary; false when no "<" follows.
    static bool CutField(const std::string& page, std::size_t pos, std::string& field);

private:
    void ThreadProcMain() override;
    bool FetchWeather();
    std::optional<std::string> HttpGet(const tagURL_INFO& info);

    const std::string m_server;
    CLoopToken& m_owner;
    const std::function<void()> m_done;
    const int m_seconds;
    std::string m_city;
    std::mutex m_mutex;
    std::optional<tagWEATHER_ITEM> m_result;
    CSyncSocket m_socket{ESliceTimeout::Fail};
};
