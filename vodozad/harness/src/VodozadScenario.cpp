#include "vodozad/testing/VodozadScenario.h"

#include <algorithm>

#include "standin/SignInClient.h"

CRoomUser::~CRoomUser()
{
    engine.reset();
    if (client)
        client->Release();
}

bool CRoomUser::Noted(const std::string& line) const
{
    if (!view)
        return false;
    std::vector<std::string> lines = view->Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

void CRoomUser::OnJoinVodozad(std::uint16_t errcode, std::uint32_t vodozadid)
{
    RecordingNotify::OnJoinVodozad(errcode, vodozadid);
    joinCode = errcode;
    if (errcode != 0 || engine)
        return;
    // As the host makes the room on its own join answer: what the server
    // sends after it is the room's.
    view = std::make_unique<CHostedRoomView>(client);
    engine = std::make_unique<CVodozadImpl>(*view, m_loop, channels);
    engine->Init(uid, vodozadid);
}

void CRoomUser::OnVodozadCommand(CCmdPacket& packet)
{
    RecordingNotify::OnVodozadCommand(packet);
    if (engine)
        engine->OnCommand(packet);
}

CVodozadScenario::CVodozadScenario() = default;

CVodozadScenario::~CVodozadScenario()
{
    m_users.clear();
    m_standin.Stop();
}

bool CVodozadScenario::Start()
{
    return m_standin.Start();
}

bool CVodozadScenario::WaitFor(const std::function<bool()>& pred, std::uint32_t timeoutMs)
{
    return m_loop.RunUntil(pred, timeoutMs);
}

CRoomUser& CVodozadScenario::User(const std::string& name)
{
    auto it = m_users.find(name);
    if (it != m_users.end())
        return *it->second;
    auto user = std::make_unique<CRoomUser>(name, CStandinHarness::Demo(name).uid, m_loop);
    CRoomUser& u = *user;
    m_users.emplace(name, std::move(user));
    u.client = CreateKVClient(u);
    SignInClient(
        *u.client, m_standin, name, [this](const std::function<bool()>& until) { return WaitFor(until); },
        [&u] { return u.Count("OnConnected") == 1; },
        [&u] { return u.Count("OnLogin") == 1 && u.Count("OnLocalUserInfo") >= 1; });
    return u;
}

bool CVodozadScenario::Enter(const std::string& name, std::uint32_t vodozadid, const std::string& pass)
{
    CRoomUser& u = User(name);
    u.joinCode = -1;
    u.client->JoinVodozad(vodozadid, pass);
    return WaitFor([&u] { return u.joinCode >= 0; }) && u.joinCode == 0;
}

void CVodozadScenario::Leave(const std::string& name)
{
    CRoomUser& u = User(name);
    if (!u.engine)
        return;
    u.engine->LeaveRoom();
    u.engine.reset();
}

void CVodozadScenario::Drop(const std::string& name)
{
    CRoomUser& u = User(name);
    u.engine.reset();
    if (u.client)
        u.client->Release();
    u.client = nullptr;
}

void CVodozadScenario::Do(const std::string& name, const std::function<void(CVodozadImpl&)>& step)
{
    CRoomUser& u = User(name);
    if (u.engine)
        step(*u.engine);
}
