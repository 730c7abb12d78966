#pragma once
// The stand-in of the public weather service: on loopback, it answers
// "GET /mapanel/index1.php?city=" followed by a city's name in GBK with a
// page that holds the five texts the weather pane cuts out (in GBK), for
// any city asked for, plainly or gzip-encoded. Tests script a raw reply or
// silence instead and count the requests.
//
// Threads: Start and Stop on the owner's thread; the page runs on an I/O
// thread of its own; the test controls and counts from any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CStandinWeatherPage {
public:
    CStandinWeatherPage();
    ~CStandinWeatherPage();
    CStandinWeatherPage(const CStandinWeatherPage&) = delete;
    CStandinWeatherPage& operator=(const CStandinWeatherPage&) = delete;

    // port 0: one the system picks. False with error set when it cannot
    // listen.
    bool Start(const std::string& address, std::uint16_t port, bool gzip, std::string& error);
    void Stop();
    std::uint16_t Port() const { return m_port; }

    // The page of a city (GBK bytes in and out): the day, the city, the
    // conditions, the temperature and the wind in their markers.
    static std::string PageFor(const std::string& city);

    // Test controls: these bytes as the whole reply (empty: the page);
    // silence: read the request and never answer.
    void SetRawReply(std::string bytes);
    void SetSilent(bool silent) { m_silent = silent; }
    void SetGzip(bool gzip) { m_gzip = gzip; }
    int Requests() const { return m_requests.load(); }
    // The city bytes of each request so far.
    std::vector<std::string> Cities();

private:
    class CImpl;
    friend class CImpl;
    std::string Answer(const std::string& request);

    std::unique_ptr<CImpl> m_impl;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_silent{false};
    std::atomic<bool> m_gzip{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    std::string m_raw;
    std::vector<std::string> m_cities;
};
