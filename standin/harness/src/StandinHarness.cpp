/*
 * Runs the relays, the weather page and the command server inside the test process, and signs raw
 * clients in to them. Start brings the relays up before the server, which needs their assigner,
 * and Stop goes the other way. Settings and script live in members, so a restart or a new scenario
 * builds on what was set before. All parts write to one log, whose lines are kept under a mutex
 * for tests to search. The static helpers supply demo accounts, odd frames and process figures.
 */
#include "standin/StandinHarness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "DemoSeed.h"
#include "IniText.h"

// Port 0 lets the system choose, so that parallel runs do not collide. The low iteration count
// makes each password hash a hundredth of the default work.
CStandinSettings CStandinHarness::TestSettings()
{
    CStandinSettings s;
    s.nodePort = 0;
    s.commandPort = 0;
    s.databasePath = ":memory:";
    s.hashIterations = 1000;
    return s;
}

CHarnessRelays CHarnessRelays::ShortTimers(std::uint32_t silenceMs)
{
    CHarnessRelays r;
    r.relay.enableRepeatMs = 200;
    r.relay.silenceMs = silenceMs;
    r.relay.firstFrameMs = 500;
    r.relay.housekeepingMs = 50;
    return r;
}

CStandinHarness::CStandinHarness() : CStandinHarness(TestSettings()) {}

CStandinHarness::CStandinHarness(const CStandinSettings& settings, const CHarnessRelays& relays)
    : m_settings(settings),
      m_log([this](const std::string& line) {
          std::lock_guard<std::mutex> lock(m_logMutex);
          m_logLines.push_back(line);
      }),
      m_relayOptions(relays),
      m_relay(&m_log),
      m_second(&m_log),
      m_impostor(&m_log),
      m_server(&m_log)
{
}

CStandinHarness::~CStandinHarness()
{
    Stop();
}

// On failure m_error says why, and the parts already started keep running until Stop.
bool CStandinHarness::Start()
{
    m_error.clear();
    CRelaySettings s = m_relayOptions.relay;
    s.address = "127.0.0.1";
    // With two relays, each one's cascade list names the other.
    if (m_relayOptions.second)
        s.cascadeRelays = {"127.0.0.2"};
    if (!m_relay.Start(s, m_error))
        return false;
    std::vector<CStandinRelay*> order{&m_relay};
    if (m_relayOptions.second) {
        s.address = "127.0.0.2";
        s.cascadeRelays = {"127.0.0.1"};
        if (!m_second.Start(s, m_error))
            return false;
        order.insert(m_relayOptions.secondFirst ? order.begin() : order.end(), &m_second);
    }
    if (m_relayOptions.impostor) {
        s.address = "127.0.0.3";
        s.impostor = true;
        if (!m_impostor.Start(s, m_error))
            return false;
    }
    // Replacing the assignment destroys the previous one, to which the server holds a plain
    // pointer, so a restart needs Stop first.
    m_assignment = std::make_unique<CRelayAssignment>(order, m_relayOptions.impostor ? &m_impostor : nullptr);
    m_server.SetRelayAssigner(m_assignment.get());
    if (!m_weather.Start("127.0.0.1", m_settings.weatherPort, m_settings.weatherGzip != 0, m_error))
        return false;
    return m_server.Start(m_settings, m_error);
}

// Puts the ports of the last run in place of the zeros in the settings, so that the server comes
// back where its clients knew it.
bool CStandinHarness::StartAgain()
{
    m_settings.nodePort = m_server.NodePort();
    m_settings.commandPort = m_server.CommandPort();
    return Start();
}

// The destructor comes here too, so each part's Stop also runs after a Start that failed half-way.
void CStandinHarness::Stop()
{
    // The server first: its sessions give their endpoints back as they end.
    m_server.Stop();
    m_weather.Stop();
    m_impostor.Stop();
    m_second.Stop();
    m_relay.Stop();
}

// Asks the first relay only; 0 for a user who is off line.
std::uint16_t CStandinHarness::RelayPort(std::uint32_t uid)
{
    // The command server's session id is the endpoint's key.
    const std::uint64_t session = m_server.SessionOfUser(uid);
    return session == 0 ? 0 : m_relay.EndpointPort(session);
}

// Pairs add up over calls. One order is enough, as the script looks a pair up both ways.
void CStandinHarness::WithholdPeerLink(std::uint32_t a, std::uint32_t b)
{
    m_script.withheldPeerLinks.insert({a, b});
    m_server.SetScript(m_script);
}

void CStandinHarness::UseScript(const CServerScript& script)
{
    // Copied before the assignment overwrites it: a pair withheld earlier stays withheld even
    // after a change to the Normal scenario.
    const auto withheld = m_script.withheldPeerLinks;
    m_script = script;
    m_script.withheldPeerLinks.insert(withheld.begin(), withheld.end());
    m_server.SetScript(m_script);
}

void CStandinHarness::UseScenario(StandinScenario scenario)
{
    // Starts from the defaults, so the knobs of an earlier scenario do not linger.
    CServerScript script;
    switch (scenario) {
    case StandinScenario::Normal:
        break;
    case StandinScenario::ReversedLoginOrder:
        script.loginBeforeUserInfo = true;
        break;
    case StandinScenario::VersionMismatch:
        // "1.0.0Ver" becomes "1.0.0Ver-old", which fails the client's exact comparison.
        script.versionOverride = m_settings.versionText + "-old";
        break;
    case StandinScenario::NoHandshakeAnswer:
        script.answerHandshake = false;
        break;
    case StandinScenario::WrongHandshakeType:
        script.handshakeTypeOverride = 1;
        break;
    case StandinScenario::BurstOfFrames:
        script.writeMode = WriteMode::Burst;
        break;
    case StandinScenario::SplitFrames:
        script.writeMode = WriteMode::Split;
        // Even the four-byte length arrives in four writes, so the receiver has to piece the
        // header together too.
        script.splitChunk = 1;
        break;
    case StandinScenario::DelayedAnswers:
        script.delayMs = 300;
        break;
    case StandinScenario::ReversedAnswers:
        script.reverseAnswers = true;
        break;
    }
    UseScript(script);
}

std::string CStandinHarness::DemoDomain()
{
    CIniText ini;
    std::string error;
    ini.Parse(DemoSeedText(), error);
    const CIniSection* domain = ini.Find("Domain");
    return domain ? domain->Get("Name") : std::string();
}

// Keeps the order of the seed's sections, on which UserAddress relies.
std::vector<CDemoAccount> CStandinHarness::DemoAccounts()
{
    CIniText ini;
    std::string error;
    ini.Parse(DemoSeedText(), error);
    std::vector<CDemoAccount> out;
    for (const CIniSection& s : ini.Sections()) {
        // Searching back from position 0 tests for the prefix alone. Its five characters are
        // skipped below, so "User 1001" gives 1001.
        if (s.name.rfind("User ", 0) != 0)
            continue;
        CDemoAccount a;
        a.uid = static_cast<std::uint32_t>(std::strtoul(s.name.c_str() + 5, nullptr, 10));
        a.username = s.Get("UserName");
        a.password = s.Get("Password");
        out.push_back(a);
    }
    return out;
}

// An unknown name gives a default-built account, not an error.
CDemoAccount CStandinHarness::Demo(const std::string& username)
{
    for (const CDemoAccount& a : DemoAccounts())
        if (a.username == username)
            return a;
    return CDemoAccount{};
}

std::string CStandinHarness::UserAddress(const std::string& username)
{
    const std::vector<CDemoAccount> accounts = DemoAccounts();
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].username == username)
            return "127.0.0." + std::to_string(11 + i);
    return "127.0.0.1";
}

// Every failure gives nullptr; LoginCode tells the refusal code. Packets that came before the
// "LOGIN" answer remain queued in the client. The source address is used for the command
// connection, not for the node query.
std::unique_ptr<CRawClient> CStandinHarness::SignIn(const std::string& username, const std::string& password,
                                                    std::uint32_t* uid, std::uint32_t timeoutMs,
                                                    const std::string& source)
{
    auto node = QueryNode(NodePort(), timeoutMs);
    if (!node)
        return nullptr;
    auto client = std::make_unique<CRawClient>();
    std::string version;
    if (!OpenCommandConnection(*client, node->port, version, timeoutMs, source))
        return nullptr;
    if (!client->SendPacket(MakeLogin(username, password, DemoDomain(), version)))
        return nullptr;
    auto answer = client->WaitFor("VUD_IM", "LOGIN", timeoutMs);
    if (!answer || answer->GetAttribUS("ret") != 0)
        return nullptr;
    if (uid)
        *uid = answer->GetFromUID();
    return client;
}

// Skips the node server. No value means that no answer came, while 0 is a successful login; either
// way the connection closes on return.
std::optional<std::uint16_t> CStandinHarness::LoginCode(const std::string& username, const std::string& password,
                                                        const std::string& domain)
{
    CRawClient client;
    std::string version;
    if (!OpenCommandConnection(client, CommandPort(), version) ||
        !client.SendPacket(MakeLogin(username, password, domain, version)))
        return std::nullopt;
    auto answer = client.WaitFor("VUD_IM", "LOGIN");
    if (!answer)
        return std::nullopt;
    return answer->GetAttribUS("ret");
}

std::vector<std::string> CStandinHarness::LogLines() const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return m_logLines;
}

bool CStandinHarness::LogContains(const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_logMutex);
    return std::any_of(m_logLines.begin(), m_logLines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Announces 4294967280 bytes, far over the default cap of 64 MiB, and sends none of them.
std::string CStandinHarness::OversizedFrameHeader()
{
    return std::string("\xFF\xFF\xFF\xF0", 4);
}

std::string CStandinHarness::OneByteFrame()
{
    // The explicit size is needed, as a plain literal would end at its first zero byte.
    return std::string("\x00\x00\x00\x01\x41", 5);
}

std::string CStandinHarness::EmptyFrame()
{
    return std::string("\x00\x00\x00\x00", 4);
}

// The length of 6 matches the bytes that follow, so the framing holds and only the content is odd.
std::string CStandinHarness::GarbageFrame()
{
    return std::string("\x00\x00\x00\x06\xDE\xAD\xBE\xEF\x00\x01", 10);
}

// Lifts the soft limit to the hard one, which needs no privilege, then reads it back to see what
// really applies. The change lasts for the whole process.
bool CStandinHarness::RaiseOpenFileLimit(std::size_t need)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur >= need;
}

// The second number in statm counts resident pages: 2560 pages of 4096 bytes make 10485760.
std::size_t CStandinHarness::ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t CStandinHarness::PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            std::size_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        // Drops the rest of the line, so that only the first word of each line is compared as a
        // key.
        status.ignore(4096, '\n');
    }
    return 0;
}
