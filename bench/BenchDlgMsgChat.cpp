// A chat round trip through two session windows on an X server (run it
// under Xvfb): alice's and bob's IM session managers in this process, each
// signed in to the stand-in servers of this process with real server
// clients, each with a real session window with the other. A line typed in
// alice's window (its input filled and sent as the send button does) until
// it shows in bob's history, then bob's answer typed in his window until it
// shows in alice's: p50/p99 over 1000 round trips. Against it, in the same
// run and alternating with it, two bare server clients exchanging the same
// MESSAGE frames through the same servers, and the round trip's four inserts
// into the two tqa.db files (the line and the answer, each stored by both
// sides), timed alone on the same files. The windows add at most 20 ms at
// p99 beyond the bare round trip and the four inserts. Prints the figures
// and PASS or FAIL; exits 1 on a failure.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>

#include "BenchFigures.h"
#include "DlgMsg.h"
#include "DlgMsgBench.h"
#include "DlgMsgEdit.h"
#include "ImUser.h"
#include "MsgRichEdit.h"
#include "MsgRichEditView.h"
#include "base/TextConv.h"
#include "interfaces/KVMTC2SNotifyBase.h"
#include "standin/SignInClient.h"
#include "standin/StandinHarness.h"
#include "ui/WxThreadLoop.h"

namespace {

using bench::Check;
using bench::Clock;
using bench::Ms;
using bench::Percentile;

bool Pump(const std::function<bool()>& done, int timeoutMs = 10000)
{
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > until)
            return false;
        wxTheApp->Yield(true);
    }
    return true;
}

// A bare server client that answers every MESSAGE with the same frame, or
// only notes its arrival.
class BareNotify : public CKVMTC2SNotifyBase {
public:
    bool connected = false;
    bool signedIn = false;
    bool answers = false;
    int received = 0;
    IKVMTC2S* client = nullptr;
    void OnConnected() override { connected = true; }
    void OnLogin(std::uint16_t ret, std::uint32_t) override { signedIn = ret == 0; }
    void OnMessage(std::uint32_t from, CCmdPacket& packet) override
    {
        ++received;
        if (answers) {
            CCmdPacket answer(packet);
            client->SendMessage(from, answer);
        }
    }
};

struct BareUser {
    BareNotify notify;
    IKVMTC2S* client = CreateKVClient(notify);
    BareUser() { notify.client = client; }
    ~BareUser() { client->Release(); }
};

std::wstring LineText(int i)
{
    return L"第" + std::to_wstring(i) + L"行：今天下午三点开会";
}

CCmdPacket Frame(int i)
{
    CCmdPacket p;
    p.PutAttrib("msg", PW2A(LineText(i)));
    p.PutAttrib("fontface", "Tahoma");
    p.PutAttribUL("fontsize", 9);
    p.PutAttribUL("fontcolor", 0);
    p.PutAttribUL("fontflags", 0);
    return p;
}

CDlgMsg* WindowOf(CImUser& user, std::uint32_t peer)
{
    return dynamic_cast<CDlgMsg*>(user.imc.FindSessionWindow(peer));
}

// Types the text into the window's input and sends it.
void Type(CDlgMsg& window, const std::wstring& text)
{
    CDlgMsgEdit* pane = window.GetInputPane();
    pane->GetInput()->WriteText(text);
    pane->OnSend();
}

long Shown(CDlgMsg& window)
{
    return window.GetHistory()->GetLastPosition();
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    {
        CWxThreadLoop loop;
        const std::wstring bin = bench::LoadDefaultSkin();
        CStandinHarness harness;
        if (!harness.Start()) {
            std::printf("the stand-in does not start: %s\n", harness.LastError().c_str());
            return 1;
        }
        auto factory = [&](IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                           bool minimised) -> IDlgMsg* {
            auto* window = new CDlgMsg(notify, peer, self, bin, loop);
            window->Create();
            window->ShowSession(minimised);
            return window;
        };
        auto alice = std::make_unique<CImUser>(loop, factory);
        auto bob = std::make_unique<CImUser>(loop, factory);
        BareUser carol, dave;
        dave.notify.answers = true;
        auto pump = [](const auto& until) { return Pump(until); };
        const bool ok =
            SignInClient(
                *alice->client, harness, "alice", pump, [&] { return alice->connected; },
                [&] { return alice->signedIn; }) &&
            SignInClient(
                *bob->client, harness, "bob", pump, [&] { return bob->connected; }, [&] { return bob->signedIn; }) &&
            SignInClient(
                *carol.client, harness, "carol", pump, [&] { return carol.notify.connected; },
                [&] { return carol.notify.signedIn; }) &&
            SignInClient(
                *dave.client, harness, "dave", pump, [&] { return dave.notify.connected; },
                [&] { return dave.notify.signedIn; }) &&
            Pump([&] { return alice->imc.IsFriendListComplete() && bob->imc.IsFriendListComplete(); });
        if (!ok) {
            std::printf("sign-in failed\n");
            return 1;
        }
        const std::uint32_t aliceId = alice->Uid(), bobId = bob->Uid();
        const std::uint32_t daveId = CStandinHarness::Demo("dave").uid;
        alice->imc.OpenSessionWindow(bobId, false);
        bob->imc.OpenSessionWindow(aliceId, false);
        CDlgMsg* aliceWindow = WindowOf(*alice, bobId);
        CDlgMsg* bobWindow = WindowOf(*bob, aliceId);
        if (!aliceWindow || !bobWindow) {
            std::printf("the session windows do not open\n");
            return 1;
        }
        Pump([] { return false; }, 500);

        constexpr int kRounds = 1000, kWarmUp = 20;
        std::vector<double> windows, bare;
        for (int i = 0; i < kRounds + kWarmUp; ++i) {
            const long bobBefore = Shown(*bobWindow);
            const Clock::time_point t0 = Clock::now();
            Type(*aliceWindow, LineText(i));
            // Alice's own echo is in her view now: the answer comes after it.
            const long aliceBefore = Shown(*aliceWindow);
            if (!Pump([&] { return Shown(*bobWindow) > bobBefore; }))
                break;
            Type(*bobWindow, LineText(i));
            if (!Pump([&] { return Shown(*aliceWindow) > aliceBefore; }))
                break;
            const double windowMs = Ms(Clock::now() - t0);

            const int seen = carol.notify.received;
            const Clock::time_point t1 = Clock::now();
            CCmdPacket frame = Frame(i);
            carol.client->SendMessage(daveId, frame);
            if (!Pump([&] { return carol.notify.received == seen + 1; }))
                break;
            const double bareMs = Ms(Clock::now() - t1);
            if (i < kWarmUp)
                continue;
            windows.push_back(windowMs);
            bare.push_back(bareMs);
        }
        if (windows.size() != kRounds) {
            std::printf("round trips were lost (%zu of %d)\n", windows.size(), kRounds);
            ++bench::Failures();
        }

        // The round trip's four inserts, on the same two files, timed alone.
        std::vector<double> inserts;
        {
            CMsgDBManager aliceStore, bobStore;
            aliceStore.Open(FSPath2WCS(alice->store.Path()));
            bobStore.Open(FSPath2WCS(bob->store.Path()));
            for (int i = 0; i < kRounds; ++i) {
                const std::string text = PW2A(LineText(i));
                const Clock::time_point t = Clock::now();
                aliceStore.Insert(aliceId, bobId, "2024-05-01 08:00:00", text, "Tahoma", 9, 0, 0, 0);
                bobStore.Insert(aliceId, bobId, "2024-05-01 08:00:00", text, "Tahoma", 9, 0, 0, 0);
                bobStore.Insert(bobId, aliceId, "2024-05-01 08:00:00", text, "Tahoma", 9, 0, 0, 0);
                aliceStore.Insert(bobId, aliceId, "2024-05-01 08:00:00", text, "Tahoma", 9, 0, 0, 0);
                inserts.push_back(Ms(Clock::now() - t));
            }
        }
        const double w50 = Percentile(windows, 0.5), w99 = Percentile(windows, 0.99);
        const double b50 = Percentile(bare, 0.5), b99 = Percentile(bare, 0.99);
        const double i50 = Percentile(inserts, 0.5), i99 = Percentile(inserts, 0.99);
        std::printf("typed at alice, shown at bob, answer shown at alice: p50 %.2f ms, p99 %.2f ms (%zu round trips)\n",
                    w50, w99, windows.size());
        std::printf("bare MESSAGE round trip between two server clients: p50 %.3f ms, p99 %.3f ms\n", b50, b99);
        std::printf("the round trip's four tqa.db inserts alone: p50 %.3f ms, p99 %.3f ms\n", i50, i99);
        std::printf("the windows add %.2f ms at p99\n", w99 - b99 - i99);
        Check(w99 - b99 - i99 <= 20.0,
              "the windows add at most 20 ms at p99 beyond the bare round trip and its four inserts");

        alice.reset();
        bob.reset();
        Pump([] { return false; }, 200);
        UnInitSkin();
    }
    wxEntryCleanup();
    return bench::Failures() ? 1 : 0;
}
