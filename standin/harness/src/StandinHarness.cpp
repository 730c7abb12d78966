#include "standin/StandinHarness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

#include "DemoSeed.h"
#include "IniText.h"

CStandinSettings CStandinHarness::TestSettings()
{
    CStandinSettings s;
    s.nodePort = 0;
    s.commandPort = 0;
    s.databasePath = ":memory:";
    s.hashIterations = 1000;
    return s;
}

CStandinHarness::CStandinHarness() : CStandinHarness(TestSettings()) {}

CStandinHarness::CStandinHarness(const CStandinSettings& settings)
    : m_settings(settings),
      m_log([this](const std::string& line) {
          std::lock_guard<std::mutex> lock(m_logMutex);
          m_logLines.push_back(line);
      }),
      m_server(&m_log)
{
}

CStandinHarness::~CStandinHarness()
{
    Stop();
}

bool CStandinHarness::Start()
{
    m_error.clear();
    return m_server.Start(m_settings, m_error);
}

void CStandinHarness::Stop()
{
    m_server.Stop();
}

void CStandinHarness::UseScript(const CServerScript& script)
{
    m_server.SetScript(script);
}

void CStandinHarness::UseScenario(StandinScenario scenario)
{
    CServerScript script;
    switch (scenario) {
    case StandinScenario::Normal:
        break;
    case StandinScenario::ReversedLoginOrder:
        script.loginBeforeUserInfo = true;
        break;
    case StandinScenario::VersionMismatch:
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
        script.splitChunk = 1;
        break;
    case StandinScenario::DelayedAnswers:
        script.delayMs = 300;
        break;
    case StandinScenario::ReversedAnswers:
        script.reverseAnswers = true;
        break;
    }
    m_server.SetScript(script);
}

std::string CStandinHarness::DemoDomain()
{
    CIniText ini;
    std::string error;
    ini.Parse(DemoSeedText(), error);
    const CIniSection* domain = ini.Find("Domain");
    return domain ? domain->Get("Name") : std::string();
}

std::vector<CDemoAccount> CStandinHarness::DemoAccounts()
{
    CIniText ini;
    std::string error;
    ini.Parse(DemoSeedText(), error);
    std::vector<CDemoAccount> out;
    for (const CIniSection& s : ini.Sections()) {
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

CDemoAccount CStandinHarness::Demo(const std::string& username)
{
    for (const CDemoAccount& a : DemoAccounts())
        if (a.username == username)
            return a;
    return CDemoAccount{};
}

std::unique_ptr<CRawClient> CStandinHarness::SignIn(const std::string& username, const std::string& password,
                                                    std::uint32_t* uid, std::uint32_t timeoutMs)
{
    auto node = QueryNode(NodePort(), timeoutMs);
    if (!node)
        return nullptr;
    auto client = std::make_unique<CRawClient>();
    std::string version;
    if (!OpenCommandConnection(*client, node->port, version, timeoutMs))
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

std::string CStandinHarness::OversizedFrameHeader()
{
    return std::string("\xFF\xFF\xFF\xF0", 4);
}

std::string CStandinHarness::OneByteFrame()
{
    return std::string("\x00\x00\x00\x01\x41", 5);
}

std::string CStandinHarness::EmptyFrame()
{
    return std::string("\x00\x00\x00\x00", 4);
}

std::string CStandinHarness::GarbageFrame()
{
    return std::string("\x00\x00\x00\x06\xDE\xAD\xBE\xEF\x00\x01", 10);
}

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
        status.ignore(4096, '\n');
    }
    return 0;
}
