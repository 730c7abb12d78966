#pragma once
// The two sides of a desktop share in one process, for the tests and the
// benchmark: each side a host and owner of the desktop sessions with its
// relay ring, transport mode and public address; the peer packets of one
// side reach the other's sessions through the loop of the test's thread. The
// VNC layer's real server shares a picture (or any screen source given) and
// records the input it gets; its viewer runs without a window.
#include <memory>
#include <string>
#include <vector>

#include "DesktopSessions.h"
#include "PeerPacketRecords.h"
#include "PostingSide.h"
#include "VncTestSupport.h"
#include "VncViewerCore.h"
#include "WinVNCImpl.h"
#include "base/ThreadLoop.h"

namespace desktoptest {

// The viewer without its window: the layer's engine.
class CHeadlessViewer final : public IVNCViewerDll {
public:
    explicit CHeadlessViewer(IVNCViewerDllNotify* n)
        : core(kvvnc::CVncViewerCore::Events{[n](const void* d, int len) { n->OnViewerData(d, len); },
                                             {},
                                             {},
                                             [n](const std::string&) { n->OnViewerClosed(); }})
    {
    }
    void Release() override { delete this; }
    void OnData(const void* d, int n) override { core.OnData(d, n); }
    void Resume() override { core.Resume(); }
    void SetViewOnly(bool on) override { core.SetViewOnly(on); }
    kvvnc::CVncViewerCore core;
};

class CTestVnc final : public IVncFactory {
public:
    IWinVNCDll* CreateServer(IWinVNCDllNotify* notify) override
    {
        if (makeSource)
            return kvvnc::CreateWinVNCWith(notify, makeSource(), std::make_unique<kvvnc::test::CInputRecorder>(input));
        return kvvnc::CreateWinVNCWith(notify, std::make_unique<kvvnc::test::CPatternSource>(screen),
                                       std::make_unique<kvvnc::test::CInputRecorder>(input));
    }
    // Another screen than the picture (the benchmark's).
    std::function<std::unique_ptr<kvvnc::IScreenSource>()> makeSource;
    IVNCViewerDll* CreateViewer(IVNCViewerDllNotify* notify) override
    {
        viewer = new CHeadlessViewer(notify);
        return viewer;
    }
    bool IsInitData(const void* data, int len) override { return IsVncInitData(data, len); }
    std::shared_ptr<kvvnc::test::CPatternSource::Shared> screen =
        std::make_shared<kvvnc::test::CPatternSource::Shared>();
    std::shared_ptr<kvvnc::test::CInputRecorder::Shared> input =
        std::make_shared<kvvnc::test::CInputRecorder::Shared>();
    CHeadlessViewer* viewer = nullptr;
};

class CDesktopSide : public PostingSide<CDesktopSide>, public IDesktopOwner {
public:
    explicit CDesktopSide(IThreadLoop& loop) : PostingSide(loop) {}

    IDlgMsgNotify& GetHost() override { return *this; }
    std::string GetNatIP() override { return natIp; }

    void SendDesktopCall(std::uint32_t id, const std::string& data, bool ctrl) override
    {
        callChannel = id;
        callData = data;
        callCtrl = ctrl;
    }
    void ShowSystemText(const std::wstring& text) override { texts.push_back(text); }
    void OnDesktopViewerClosed() override { ++viewerClosed; }

    void Deliver(const CCmdPacket& packet)
    {
        const std::string type = packet.GetAttrib("msgtype");
        if (type == peermsg::kDesktopAck && send)
            send->OnAck();
        else if (type == peermsg::kDesktopSdp && recv) {
            lastSdp = ReadMCUAddress(packet);
            recv->OnSdp(lastSdp);
        }
    }

    std::string natIp = "203.0.113.7";
    CDesktopSendSession* send = nullptr;
    CDesktopRecvSession* recv = nullptr;
    std::vector<std::wstring> texts;
    int viewerClosed = 0;
    std::uint32_t callChannel = 0;
    std::string callData;
    bool callCtrl = false;
    tagMCU_ITEM lastSdp{};
};

}  // namespace desktoptest
