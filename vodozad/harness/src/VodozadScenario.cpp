#include "vodozad/testing/VodozadScenario.h"

#include <algorithm>

// The client is stored in the caller's pointer before the first step, so after a false return it
// is still the caller's to release. Counts are compared with exactly 1, so the host must come
// without earlier notes.
bool SignInToRoom(RecordingNotify& host, IKVMTC2S*& client, const CStandinHarness& standin, const std::string& name,
                  const std::string& password, std::uint32_t vodozadid,
                  const std::function<bool(const std::function<bool()>&)>& await)
{
    client = CreateKVClient(host);
    if (!client->Connect("127.0.0.1", standin.NodePort(), 0, "", 0, "", "") ||
        !await([&] { return host.Count("OnConnected") == 1; }))
        return false;
    client->Login(name, password, CStandinHarness::DemoDomain(), standin.VersionText(), "");
    if (!await([&] { return host.Count("OnLogin") == 1 && host.Count("OnLocalUserInfo") >= 1; }))
        return false;
    if (vodozadid == 0)
        return true;
    client->JoinVodozad(vodozadid);
    // Room 12 waits for "OnJoinVodozad(0,12)"; a refusal carries another code, so the wait runs
    // out.
    const std::string joined = "OnJoinVodozad(0," + std::to_string(vodozadid) + ")";
    return await([&] { return host.Count(joined) == 1; });
}

CRoomUser::~CRoomUser()
{
    // The engine can still send through the view, so it ends while the client is alive.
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
    // A second good answer keeps the running room, and a refusal makes none.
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
    // The clients are released while the servers still run.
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
    const CDemoAccount account = CStandinHarness::Demo(name);
    return SignIn(name, account.password, account.uid);
}

CRoomUser* CVodozadScenario::Register(const std::string& name, const std::string& password)
{
    CRawClient raw;
    std::string version;
    if (!OpenCommandConnection(raw, m_standin.CommandPort(), version))
        return nullptr;
    CCmdPacket reg("VUD_IM", "REG", 0, 0);
    reg.PutAttrib("username", name);
    reg.PutAttrib("password", password);
    reg.PutAttrib("domain", CStandinHarness::DemoDomain());
    if (!raw.SendPacket(reg) || !raw.SendPacket(MakeLogin(name, password, CStandinHarness::DemoDomain(), version)))
        return nullptr;
    auto answer = raw.WaitFor("VUD_IM", "REG");
    auto login = raw.WaitFor("VUD_IM", "LOGIN");
    if (!answer || answer->GetAttrib("ret") != "ok" || !login || login->GetAttribUS("ret") != 0)
        return nullptr;
    // The server chose the new id, and the login answer carries it as its sender.
    const std::uint32_t uid = login->GetFromUID();
    raw.Close();
    // The raw session must be gone before the client signs in, or the
    // server would take the new login for a second place of the same user.
    if (!WaitFor([&] { return !m_standin.Server().IsOnline(uid); }))
        return nullptr;
    CRoomUser& u = SignIn(name, password, uid);
    return u.Count("OnLogin") == 1 ? &u : nullptr;
}

CRoomUser& CVodozadScenario::SignIn(const std::string& name, const std::string& password, std::uint32_t uid)
{
    auto user = std::make_unique<CRoomUser>(name, uid, m_loop);
    CRoomUser& u = *user;
    // Stored before the wait; the reference stays good because the map holds only the pointer.
    m_users.emplace(name, std::move(user));
    SignInToRoom(u, u.client, m_standin, name, password, 0,
                 [this](const std::function<bool()>& until) { return WaitFor(until); });
    return u;
}

bool CVodozadScenario::Enter(const std::string& name, std::uint32_t vodozadid, const std::string& pass)
{
    CRoomUser& u = User(name);
    // Without the reset, an earlier answer of 0 would end the wait at once.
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
    // The view then finds null and sends nothing, and the destructor does not release the client
    // twice.
    u.client = nullptr;
}

void CVodozadScenario::Do(const std::string& name, const std::function<void(CVodozadImpl&)>& step)
{
    CRoomUser& u = User(name);
    if (u.engine)
        step(*u.engine);
}
