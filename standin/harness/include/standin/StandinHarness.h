#pragma once
// The stand-in servers for tests: started in-process on free loopback ports
// with a database in memory, the demo organisation and a low hash cost,
// their log captured, and named scenarios that make the server misbehave in
// the ways client tests need.
//
// Threads: the harness is used by the test's thread; the servers run on
// their own I/O thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "standin/RawClient.h"
#include "standin/RelayAssignment.h"
#include "standin/StandinRelay.h"
#include "standin/StandinServer.h"
#include "standin/StandinWeatherPage.h"

enum class StandinScenario {
    Normal,
    // "LOGIN" arrives before "LOCAL_USER_INFO".
    ReversedLoginOrder,
    // The command server's handshake answer names another version text.
    VersionMismatch,
    // The command server never answers the handshake.
    NoHandshakeAnswer,
    // Both servers answer the handshake with a type the client did not send.
    WrongHandshakeType,
    // Every answer to one request arrives in a single write.
    BurstOfFrames,
    // Every frame arrives one byte per write.
    SplitFrames,
    // Answers come 300 ms late.
    DelayedAnswers,
    // The answers to one request come in reverse order.
    ReversedAnswers,
};

// The media relays a harness runs: always one at 127.0.0.1; a second one at
// 127.0.0.2, named first or second in "MCU_ITEM"; an impostor at 127.0.0.3
// answering as a further address of the first relay's set with ids of its
// own. The timers and caps of every relay come from relay.
struct CHarnessRelays {
    bool second = false;
    bool secondFirst = false;
    bool impostor = false;
    CRelaySettings relay;
    // Short timers for tests that wait for repetitions and silence. Legs
    // that answer no keep-alive and pause under loss outlive a silence
    // limit only if it is long: tests that do not wait for silence give one.
    static CHarnessRelays ShortTimers(std::uint32_t silenceMs = 1500);
};

struct CDemoAccount {
    std::uint32_t uid = 0;
    std::string username;
    std::string password;
};

class CStandinHarness {
public:
    // A build with the sanitizers: they keep freed memory aside for a while,
    // and need descriptors of their own while they check.
#if defined(__SANITIZE_ADDRESS__)
    static constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    static constexpr bool kSanitized = true;
#else
    static constexpr bool kSanitized = false;
#endif
#else
    static constexpr bool kSanitized = false;
#endif

    // Settings for tests: ports 0, ":memory:", 1000 hash iterations.
    static CStandinSettings TestSettings();

    CStandinHarness();
    explicit CStandinHarness(const CStandinSettings& settings, const CHarnessRelays& relays = CHarnessRelays());
    ~CStandinHarness();

    // False (with the message in LastError) when the servers cannot start.
    bool Start();
    void Stop();
    // After Stop: the servers back on the node and command ports they had, as
    // a server that comes back after an outage, with a fresh database.
    bool StartAgain();
    const std::string& LastError() const
    {
        return m_error;
    }

    CStandinServer& Server()
    {
        return m_server;
    }
    CStandinRelay& Relay()
    {
        return m_relay;
    }
    CStandinRelay& SecondRelay()
    {
        return m_second;
    }
    CStandinRelay& Impostor()
    {
        return m_impostor;
    }
    // The relay endpoint of a signed-in user's session (0 when none).
    std::uint16_t RelayPort(std::uint32_t uid);
    // The command server passes no peer-to-peer link set-up between the two.
    void WithholdPeerLink(std::uint32_t a, std::uint32_t b);
    // The weather page, on a port of its own (WeatherPort, else one the
    // system picks).
    CStandinWeatherPage& Weather()
    {
        return m_weather;
    }
    std::uint16_t NodePort() const
    {
        return m_server.NodePort();
    }
    std::uint16_t CommandPort() const
    {
        return m_server.CommandPort();
    }
    const std::string& VersionText() const
    {
        return m_settings.versionText;
    }

    void UseScenario(StandinScenario scenario);
    // The raw knobs, for cases the scenarios do not name.
    void UseScript(const CServerScript& script);

    // The demo domain and accounts (from the built-in seed).
    static std::string DemoDomain();
    static std::vector<CDemoAccount> DemoAccounts();
    static CDemoAccount Demo(const std::string& username);

    // A raw client signed in through the node hop and the command hop; null
    // when any step fails. uid receives the signed-in id.
    // source: the local address of the command connection (UserAddress gives
    // each demo user one of its own); the default is 127.0.0.1.
    std::unique_ptr<CRawClient> SignIn(const std::string& username, const std::string& password,
                                       std::uint32_t* uid = nullptr, std::uint32_t timeoutMs = 5000,
                                       const std::string& source = std::string());
    // A loopback address of a demo user's own, 127.0.0.N with N from 11 in
    // the order of DemoAccounts, so that checks by source address tell the
    // users apart; 127.0.0.1 for any other name.
    static std::string UserAddress(const std::string& username);
    // The LOGIN answer's "ret" for these credentials (0 on success).
    std::optional<std::uint16_t> LoginCode(const std::string& username, const std::string& password,
                                           const std::string& domain);

    // Log lines so far, and whether one contains text.
    std::vector<std::string> LogLines() const;
    bool LogContains(const std::string& text) const;

    // This process: raises the soft limit of open files towards the hard
    // one and tells whether need fit; resident and peak resident bytes.
    static bool RaiseOpenFileLimit(std::size_t need);
    static std::size_t ResidentBytes();
    static std::size_t PeakResidentBytes();

    // Frames that a well-formed server never sends, for PushRaw.
    static std::string OversizedFrameHeader();  // a length word above every cap
    static std::string OneByteFrame();          // L = 1: shorter than any packet
    static std::string EmptyFrame();            // L = 0
    static std::string GarbageFrame();          // a frame whose payload is no packet

private:
    CStandinSettings m_settings;
    mutable std::mutex m_logMutex;
    std::vector<std::string> m_logLines;
    CStandinLog m_log;
    CHarnessRelays m_relayOptions;
    CStandinRelay m_relay;
    CStandinRelay m_second;
    CStandinRelay m_impostor;
    std::unique_ptr<CRelayAssignment> m_assignment;
    CServerScript m_script;
    CStandinServer m_server;
    CStandinWeatherPage m_weather;
    std::string m_error;
};
