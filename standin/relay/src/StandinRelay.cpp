/*
 * Runs the relay's endpoints on one I/O thread and offers blocking calls on them to other threads.
 * Start checks the settings, builds the context, the core and the timers and launches the thread;
 * Stop closes the endpoints and takes it all down again. In between, endpoints and core are
 * reached through CImpl::Run, which executes a function on the I/O thread and waits for it, so the
 * endpoint map needs no lock. Two self-renewing timers on that same thread drive the endpoints'
 * housekeeping and their sessions. While the relay is not running, Run does nothing and the
 * queries return 0.
 */
#include "standin/StandinRelay.h"

#include <future>
#include <thread>

#include "RelayCore.h"
#include "RelayEndpoint.h"
#include "standin/StandinSettings.h"

namespace asio = boost::asio;

namespace {

// Sessions with something unacknowledged are looked at this often, so that
// a lost packet goes out again on time (the first resend is due after
// 200 ms).
constexpr int kPumpIntervalMs = 5;

}  // namespace

// Stops at the first check that fails and describes that one in error; error is left as it was
// when the settings pass. An empty list of cascade relays is accepted.
bool CRelaySettings::Validate(std::string& error) const
{
    if (!IsLoopbackAddress(address)) {
        error = "relay address " + address + " is not a loopback address";
        return false;
    }
    for (const std::string& relay : cascadeRelays)
        if (!IsLoopbackAddress(relay)) {
            error = "cascade relay " + relay + " is not a loopback address";
            return false;
        }
    // The housekeeping timer renews itself, so an interval of 0 would expire again at once and
    // keep the I/O thread busy.
    if (housekeepingMs == 0 || enableRepeatMs == 0) {
        error = "the relay's timers must be at least 1 ms";
        return false;
    }
    // The bounds themselves pass: a reorderWindow of 1 to 32767, a tcpFrameLength of 64, a
    // tcpSendBufferBytes of exactly 1073741824.
    if (reorderWindow == 0 || reorderWindow > 32767 || maxFrameBytes == 0 || tcpFrameLength < 64 ||
        tcpSendBufferBytes > (1u << 30)) {
        error = "the relay's session and frame limits are out of range";
        return false;
    }
    return true;
}

class CStandinRelay::CImpl {
public:
    // m_ownLog is declared before m_log, so the log created for a null argument exists by the time
    // the reference is bound to it. A log passed in is not owned and must outlive the relay.
    explicit CImpl(CStandinLog* log) : m_ownLog(log ? nullptr : new CStandinLog()), m_log(log ? *log : *m_ownLog) {}

    // Executes fn on the I/O thread and returns once it has finished. When the relay is not
    // running fn is skipped without notice, so callers set their result to a default first.
    void Run(const std::function<void()>& fn)
    {
        if (!m_running)
            return;
        // Posting from the I/O thread and then waiting would block the only thread that can run
        // the posted function, so fn is called directly.
        if (m_thread.get_id() == std::this_thread::get_id())
            return fn();
        std::promise<void> done;
        // Capturing by reference relies on the wait below, which keeps the caller's frame alive
        // until fn has returned.
        asio::post(*m_io, [&] {
            fn();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Endpoints are keyed by the caller's key, not by port, hence the linear search. It reads
    // m_endpoints and so belongs on the I/O thread; the pointer is meant for use within the same
    // Run call.
    CRelayEndpoint* ByPort(std::uint16_t port)
    {
        for (auto& [key, endpoint] : m_endpoints)
            if (endpoint->Port() == port)
                return endpoint.get();
        return nullptr;
    }

    void Housekeeping()
    {
        m_housekeeping->expires_after(std::chrono::milliseconds(m_settings.housekeepingMs));
        // Cancelling the timer completes the wait with an error, and returning here without
        // renewing it ends the cycle.
        m_housekeeping->async_wait([this](const boost::system::error_code& ec) {
            if (ec)
                return;
            const std::uint64_t now = CRelayCore::Now();
            for (auto& [key, endpoint] : m_endpoints)
                endpoint->Housekeeping(now);
            // Renewed only after the pass, so two passes cannot overlap; the real period is the
            // interval plus the time the pass took.
            Housekeeping();
        });
    }

    // The same cycle as Housekeeping at the fixed short interval. A resend due at 200 ms is thus
    // noticed about 5 ms late at worst, plus the time of a pass.
    void Pump()
    {
        m_pump->expires_after(std::chrono::milliseconds(kPumpIntervalMs));
        m_pump->async_wait([this](const boost::system::error_code& ec) {
            if (ec)
                return;
            const std::uint64_t now = CRelayCore::Now();
            for (auto& [key, endpoint] : m_endpoints)
                endpoint->PumpSessions(now);
            Pump();
        });
    }

    std::unique_ptr<CStandinLog> m_ownLog;
    CStandinLog& m_log;
    CRelaySettings m_settings;
    std::unique_ptr<asio::io_context> m_io;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> m_work;
    std::unique_ptr<CRelayCore> m_core;
    std::unique_ptr<asio::steady_timer> m_housekeeping;
    std::unique_ptr<asio::steady_timer> m_pump;
    std::map<std::uint64_t, std::shared_ptr<CRelayEndpoint>> m_endpoints;
    // Index 1 holds the inbound and index 0 the outbound impairments, by port. Stop does not clear
    // them, so they apply again to endpoints opened after a restart.
    std::map<std::uint16_t, std::pair<bool, CRelayImpairment>> m_impairments[2];
    std::thread m_thread;
    // Stays true until the end of Stop, because Stop itself still needs Run, which does nothing
    // once this is false.
    bool m_running = false;
};

CStandinRelay::CStandinRelay(CStandinLog* log) : m_impl(std::make_unique<CImpl>(log)) {}

CStandinRelay::~CStandinRelay()
{
    Stop();
}

// A refused start, whether already running or with invalid settings, changes nothing but error;
// the earlier settings stay in place.
bool CStandinRelay::Start(const CRelaySettings& settings, std::string& error)
{
    CImpl& d = *m_impl;
    if (d.m_running) {
        error = "already running";
        return false;
    }
    if (!settings.Validate(error))
        return false;
    d.m_settings = settings;
    d.m_io = std::make_unique<asio::io_context>(1);
    d.m_core = std::make_unique<CRelayCore>(*d.m_io, settings, d.m_log);
    d.m_housekeeping = std::make_unique<asio::steady_timer>(*d.m_io);
    d.m_pump = std::make_unique<asio::steady_timer>(*d.m_io);
    // Both timers are armed before the thread exists, so nothing else can touch them or the
    // endpoint map meanwhile.
    d.Housekeeping();
    d.Pump();
    // The guard keeps run() from returning when no handler is pending, so functions posted later
    // by Run still find a thread.
    d.m_work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(d.m_io->get_executor());
    d.m_running = true;
    d.m_thread = std::thread([io = d.m_io.get()] { io->run(); });
    d.m_log.Info("media relay on " + settings.address);
    return true;
}

// Does nothing when not running, so calling it twice, or again from the destructor, is harmless.
// It joins the I/O thread and therefore has to be called from another one.
void CStandinRelay::Stop()
{
    CImpl& d = *m_impl;
    if (!d.m_running)
        return;
    // Timers and endpoints are used by handlers on the I/O thread, so they are cancelled and
    // closed there rather than from the calling thread.
    d.Run([&d] {
        d.m_housekeeping->cancel();
        d.m_pump->cancel();
        for (auto& [key, endpoint] : d.m_endpoints)
            endpoint->Close();
        d.m_endpoints.clear();
    });
    d.Run([] {});  // the close notices of the connections
    d.m_work.reset();
    // stop() makes run() return even if handlers are still queued. After the join no handler can
    // run, so the objects below can be released from this thread.
    d.m_io->stop();
    d.m_thread.join();
    // The timers were built on the context and have to go before it.
    d.m_housekeeping.reset();
    d.m_pump.reset();
    // Handlers that still hold connections go with the context, before the
    // core they report to.
    d.m_io.reset();
    d.m_core.reset();
    d.m_running = false;
}

bool CStandinRelay::IsRunning() const
{
    return m_impl->m_running;
}

const CRelaySettings& CStandinRelay::Settings() const
{
    return m_impl->m_settings;
}

CStandinLog& CStandinRelay::Log()
{
    return m_impl->m_log;
}

// Returns the port actually opened, or 0 when opening failed or the relay is not running.
std::uint16_t CStandinRelay::OpenEndpoint(std::uint64_t key, std::uint32_t uid, std::uint16_t port,
                                          std::uint32_t client)
{
    std::uint16_t opened = 0;
    m_impl->Run([&] {
        CImpl& d = *m_impl;
        // An endpoint already under this key is closed and erased first. If the new one then fails
        // to open, the key is left without an endpoint.
        if (auto old = d.m_endpoints.find(key); old != d.m_endpoints.end()) {
            old->second->Close();
            d.m_endpoints.erase(old);
        }
        auto endpoint = std::make_shared<CRelayEndpoint>(*d.m_core, uid, client);
        if (!endpoint->Open(port)) {
            d.m_core->Drop("an endpoint could not be opened");
            return;
        }
        opened = endpoint->Port();
        // Impairments are looked up under the port read back from the endpoint, and set before the
        // endpoint enters the map.
        for (int in = 0; in < 2; ++in) {
            auto it = d.m_impairments[in].find(opened);
            if (it != d.m_impairments[in].end())
                endpoint->SetImpairment(in == 1, it->second.second);
        }
        d.m_endpoints[key] = std::move(endpoint);
    });
    return opened;
}

void CStandinRelay::CloseEndpoint(std::uint64_t key)
{
    m_impl->Run([&] {
        auto it = m_impl->m_endpoints.find(key);
        if (it == m_impl->m_endpoints.end())
            return;
        it->second->Close();
        m_impl->m_endpoints.erase(it);
    });
}

// 0 stands for an unknown key as well as for a relay that is not running.
std::uint16_t CStandinRelay::EndpointPort(std::uint64_t key)
{
    std::uint16_t port = 0;
    m_impl->Run([&] {
        auto it = m_impl->m_endpoints.find(key);
        if (it != m_impl->m_endpoints.end())
            port = it->second->Port();
    });
    return port;
}

std::size_t CStandinRelay::EndpointCount()
{
    std::size_t n = 0;
    m_impl->Run([&] { n = m_impl->m_endpoints.size(); });
    return n;
}

// Takes effect only while the relay runs, since Run skips the function otherwise. A later call for
// the same port and direction replaces the earlier one.
void CStandinRelay::SetImpairment(std::uint16_t port, bool inbound, const CRelayImpairment& impairment)
{
    m_impl->Run([&] {
        // Kept for an endpoint opened later on that port too.
        m_impl->m_impairments[inbound ? 1 : 0][port] = {true, impairment};
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            e->SetImpairment(inbound, impairment);
    });
}

// Kept in the core, which Start builds anew, so it has to be set again after a restart.
void CStandinRelay::SetSilent(bool silent)
{
    m_impl->Run([&] { m_impl->m_core->SetSilent(silent); });
}

// Handed to every open endpoint; the channel number is not matched against anything here.
void CStandinRelay::Force(std::uint32_t channel, ERelayForce what)
{
    m_impl->Run([&] {
        for (auto& [key, endpoint] : m_impl->m_endpoints)
            endpoint->Force(channel, what);
    });
}

std::uint64_t CStandinRelay::Datagrams(std::uint8_t type, std::uint8_t command, bool out)
{
    std::uint64_t n = 0;
    m_impl->Run([&] { n = m_impl->m_core->Datagrams(type, command, out); });
    return n;
}

std::uint64_t CStandinRelay::Dropped(const std::string& reason)
{
    std::uint64_t n = 0;
    m_impl->Run([&] { n = m_impl->m_core->Dropped(reason); });
    return n;
}

// A port without an endpoint gives 0, the same as an endpoint without sinks; the other queries by
// port below behave alike.
std::size_t CStandinRelay::SinkCount(std::uint16_t port)
{
    std::size_t n = 0;
    m_impl->Run([&] {
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            n = e->SinkCount();
    });
    return n;
}

std::uint64_t CStandinRelay::BandwidthBytes(std::uint16_t port, bool sent)
{
    std::uint64_t n = 0;
    m_impl->Run([&] {
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            n = e->BandwidthBytes(sent);
    });
    return n;
}

std::size_t CStandinRelay::ChannelCount(std::uint16_t port)
{
    std::size_t n = 0;
    m_impl->Run([&] {
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            n = e->ChannelCount();
    });
    return n;
}

std::size_t CStandinRelay::BoardSessionCount(std::uint16_t port)
{
    std::size_t n = 0;
    m_impl->Run([&] {
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            n = e->BoardSessionCount();
    });
    return n;
}

std::size_t CStandinRelay::StoreObjects(std::uint16_t port, std::uint32_t channel)
{
    std::size_t n = 0;
    m_impl->Run([&] {
        if (CRelayEndpoint* e = m_impl->ByPort(port))
            n = e->StoreObjects(channel);
    });
    return n;
}

std::uint64_t CStandinRelay::HeldBytes()
{
    std::uint64_t n = 0;
    m_impl->Run([&] { n = m_impl->m_core->Memory().Held(); });
    return n;
}

std::uint64_t CStandinRelay::PeakHeldBytes()
{
    std::uint64_t n = 0;
    m_impl->Run([&] { n = m_impl->m_core->Memory().Peak(); });
    return n;
}
