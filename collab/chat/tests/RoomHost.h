#pragma once
// A thin vodozad-room host for the chat and co-browsing logic: it does what
// the room does for the two windows over a real server client. It completes
// and sends their packets, forwards co-browsing only while its member leads,
// and hands every received chat line and co-browsing command to them. The
// chat list and the browsers are recorders.
//
// Threads: the client's loop thread (the test's).
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RecordingNotify.h"
#include "chat/ChatLogic.h"
#include "standin/StandinHarness.h"
#include "iesync/IESyncModel.h"
#include "interfaces/IIESync.h"
#include "interfaces/IKVMTC2S.h"
#include "vodozad/testing/VodozadScenario.h"

namespace roomtest {

constexpr std::uint32_t kRoom = 1;

// What a member's chat list shows, one line per entry.
struct ChatLines : IChatView {
    std::vector<std::wstring> lines;
    void AppendNotice(const std::wstring& caption, const std::wstring& text) override
    {
        lines.push_back(caption + L": " + text);
    }
    void AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                        const CChatFormat&) override
    {
        lines.push_back(name + L"@" + std::to_wstring(time) + L": " + text);
        if (received)
            received();
    }
    std::function<void()> received;
    void AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat&) override
    {
        lines.push_back(L"to " + name + L": " + text);
    }
    void SetRecipients(const std::vector<std::pair<std::wstring, std::uint32_t>>&) override {}
    void Flash() override {}
};

// A browser that has loaded its page once the test says so.
struct Pages : IIESyncView {
    struct Browser : IIESyncBrowser {
        Browser(Pages& p, CIESyncPane& pane) : pages(p), pane(pane) {}
        ~Browser() override { std::erase(pages.browsers, this); }
        void Navigate(const std::wstring& url) override { loading = url; }
        void GoBack() override {}
        void GoForward() override {}
        void Stop() override {}
        void Refresh() override {}
        Pages& pages;
        CIESyncPane& pane;
        std::wstring loading;
    };
    CIESyncModel* model = nullptr;
    std::vector<Browser*> browsers;
    std::unique_ptr<IIESyncBrowser> CreateBrowser(CIESyncPane& pane) override
    {
        auto b = std::make_unique<Browser>(*this, pane);
        browsers.push_back(b.get());
        return b;
    }
    void TabsChanged() override {}
    void PaneActivated(CIESyncPane*) override {}
    // Every page asked for finishes loading.
    void LoadAll()
    {
        for (Browser* b : std::vector<Browser*>(browsers))
            if (!b->loading.empty())
                model->OnNavigateComplete(b->pane, std::exchange(b->loading, std::wstring()));
    }
};

class RoomHost : public RecordingNotify, public IDlgChatNotify, public IIESyncNotify {
public:
    explicit RoomHost(std::uint32_t ownId) : m_ownId(ownId) {}

    IKVMTC2S* client = nullptr;
    bool leading = false;
    std::uint8_t chatMode = 0;
    std::map<std::uint32_t, std::wstring> names{{1001, L"alice"}, {1002, L"bob"}};
    ChatLines lines;
    tagVodozadBaseItem room = [] {
        tagVodozadBaseItem r;
        r.vodozadid = kRoom;
        return r;
    }();
    CChatLogic chat{*this, lines, room};
    Pages pages;
    CIESyncModel browse{pages, [this](CCmdPacket& p) { SendIESyncPacket(p); }};
    // A real co-browsing window takes the received commands instead of the
    // recording tab model, when there is one.
    IIESync* window = nullptr;

    void SendChatPacket(std::uint32_t toUid, CCmdPacket& packet) override
    {
        Complete(packet, "VODOZAD_MESSAGE", toUid);
        client->SendPacket(packet);
    }
    std::wstring GetMemberName(std::uint32_t uid) override { return names.count(uid) ? names[uid] : L""; }
    bool IsFreeChatMode() override { return chatMode == 1 || leading; }
    CImageList* GetImageList() override { return nullptr; }
    void SendIESyncPacket(CCmdPacket& packet) override
    {
        if (!leading)
            return;
        packet.PutAttrib("subcmd", "COMMAND_IESYNC_DATA");
        Complete(packet, "USER_DATA", 0);
        client->SendPacket(packet);
    }
    void OnVodozadCommand(CCmdPacket& packet) override
    {
        RecordingNotify::OnVodozadCommand(packet);
        const std::string cmd = packet.GetCmd();
        if (cmd == "VODOZAD_MESSAGE")
            chat.OnChatPacket(packet, packet.GetFromUID());
        else if (cmd == "USER_DATA" && packet.GetAttrib("subcmd") == "COMMAND_IESYNC_DATA")
            window ? window->OnIESyncPacket(packet) : browse.OnIESyncPacket(packet);
        // 15: the server set the mode.
        else if (cmd == "SET_CHAT_MODE" && packet.GetAttribUS("errcode") == 15)
            chatMode = packet.GetAttribUC("chatmode");
    }

private:
    void Complete(CCmdPacket& packet, const char* cmd, std::uint32_t toUid)
    {
        packet.SetVud("VUD_VODOZAD");
        packet.SetCmd(cmd);
        packet.SetFromUID(m_ownId);
        packet.SetToUID(toUid);
        packet.PutAttribUL("vodozadid", kRoom);
    }
    std::uint32_t m_ownId;
};

// Signs the host's new client in as that demo account and enters room 1;
// await(condition) runs the client's loop until the condition holds or its
// time is up.
template <typename Host, typename Await>
bool EnterRoom(Host& h, const CStandinHarness& harness, const std::string& user, Await await)
{
    return SignInToRoom(h, h.client, harness, user, CStandinHarness::Demo(user).password, kRoom, await);
}

}  // namespace roomtest
