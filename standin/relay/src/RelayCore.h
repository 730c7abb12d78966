#pragma once
// What every endpoint of one relay shares: the I/O context, the settings,
// the memory account, the log and the counters, the id source and the
// routing of TCP connections (whose close notices outlive an endpoint).
//
// Threads: the relay's I/O thread only.
// Boost 1.74 Asio uses std::exchange without including <utility> under C++20.
#include <utility>

#include <boost/asio.hpp>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "FrameConnection.h"
#include "IntakeBudget.h"
#include "RelayMemory.h"
#include "RelaySources.h"
#include "standin/StandinLog.h"
#include "standin/StandinRelay.h"

class CRelayEndpoint;

class CRelayCore : public IFrameConnectionOwner {
public:
    CRelayCore(boost::asio::io_context& io, const CRelaySettings& settings, CStandinLog& log);

    boost::asio::io_context& Io() { return m_io; }
    const CRelaySettings& Settings() const { return m_settings; }
    CRelayMemory& Memory() { return m_memory; }
    CStandinLog& Log() { return m_log; }
    const CServerScript& Script() const { return m_script; }
    CConnectionLimits& Limits() { return m_limits; }
    CRelaySources& Sources() { return m_sources; }
    bool Silent() const { return m_silent; }
    void SetSilent(bool silent) { m_silent = silent; }

    // Milliseconds on Asio's steady clock.
    static std::uint64_t Now()
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              boost::asio::steady_timer::clock_type::now().time_since_epoch())
                                              .count());
    }
    // A random id other than 0.
    std::uint32_t NewId();

    void Count(std::uint8_t type, std::uint8_t command, bool out) { ++m_datagrams[Key(type, command, out)]; }
    std::uint64_t Datagrams(std::uint8_t type, std::uint8_t command, bool out) const
    {
        auto it = m_datagrams.find(Key(type, command, out));
        return it == m_datagrams.end() ? 0 : it->second;
    }
    // A drop or a cap hit: counted always, logged the first time.
    void Drop(const std::string& reason);
    std::uint64_t Dropped(const std::string& reason) const
    {
        auto it = m_dropped.find(reason);
        return it == m_dropped.end() ? 0 : it->second;
    }

    // TCP connections: which endpoint owns each, so that their notices reach
    // it while it lives and are dropped after.
    std::uint64_t NewConnectionId() { return m_nextConnection++; }
    void Route(std::uint64_t connection, std::weak_ptr<CRelayEndpoint> endpoint) { m_routes[connection] = endpoint; }

    // IFrameConnectionOwner
    void OnHandshake(CFrameConnection& connection, std::uint32_t type, const std::string& data) override;
    void OnFrame(CFrameConnection& connection, const char* data, std::uint32_t len) override;
    void OnHeld(CFrameConnection& connection, std::size_t bytes) override;
    void OnClosed(CFrameConnection& connection, const std::string& reason) override;

private:
    static std::uint32_t Key(std::uint8_t type, std::uint8_t command, bool out)
    {
        return (std::uint32_t(type) << 16) | (std::uint32_t(command) << 1) | (out ? 1u : 0u);
    }
    std::shared_ptr<CRelayEndpoint> Owner(std::uint64_t connection);

    boost::asio::io_context& m_io;
    CRelaySettings m_settings;
    CStandinLog& m_log;
    CRelayMemory m_memory;
    CServerScript m_script;
    CConnectionLimits m_limits;
    CIntakeBudget m_budget;
    CRelaySources m_sources;
    std::mt19937 m_random;
    bool m_silent = false;
    std::map<std::uint32_t, std::uint64_t> m_datagrams;
    std::map<std::string, std::uint64_t> m_dropped;
    std::uint64_t m_nextConnection = 1;
    std::map<std::uint64_t, std::weak_ptr<CRelayEndpoint>> m_routes;
};
