// Two board engines in one process, each the owner's participant of its own
// whiteboard channel, the channels joined to the stand-in relay's store by
// UDP session clients: what one user draws, edits and deletes reaches the
// other's board through the relay, and both hold the same board file bytes;
// a page one adds and the lock the other sets follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include "EmfWriter.h"
#include "ShapeObj.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IWBSessionClient.h"
#include "media/WBChannel.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

// The host's side of a shown board: blocks the store addresses to the owner
// go to the engine; the engine's blocks enter the store as the owner's.
class CHostChannel : public CWBChannel {
public:
    CHostChannel(std::uint32_t id, CWBImpl& engine) : CWBChannel(id), m_engine(engine) {}
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        if (sessionId == kvmedia::kWBOwnerSession)
            m_engine.OnWBData(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::size_t>(len));
        else
            CWBChannel::SendWBCommand(sessionId, data, len);
    }

private:
    CWBImpl& m_engine;
};

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

class BoardThroughRelay : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = CreateLocalMcuMgr(0);
        ASSERT_NE(manager, nullptr);
        std::string error;
        ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
        relayPort = relay.OpenEndpoint(1, 1001);
        ASSERT_TRUE(a.Create(1920, 2784));
        ASSERT_TRUE(b.Create(1920, 2784));
        ca.sent.clear();
        cb.sent.clear();
    }
    void TearDown() override
    {
        hb.ReleaseConnections();
        ha.ReleaseConnections();
        relay.Stop();
        if (manager)
            manager->ReleaseConnections();
    }
    IWBSessionClient* Join(CHostChannel& channel, CNotify& notify)
    {
        channel.Connect();
        channel.AddSession(kvmedia::kWBOwnerSession);
        return CreateWBSessionClientUDP(notify, channel.GetWBChannelID(), nettest::kLoopback, 0, 0, relayPort, 0, 0, 0,
                                        0, false);
    }
    // Hands each engine's blocks to its channel and applies what arrived.
    void Pump()
    {
        for (auto& blk : std::exchange(ca.sent, {}))
            ha.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                        static_cast<int>(blk.size()));
        for (auto& blk : std::exchange(cb.sent, {}))
            hb.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                        static_cast<int>(blk.size()));
        loop.RunPending();
    }
    // Pumps until both boards save the same bytes.
    bool Settle()
    {
        return WaitUntil(
            [&] {
                Pump();
                return ca.sent.empty() && cb.sent.empty() && a.SaveBoardBytes() == b.SaveBoardBytes();
            },
            20000);
    }

    CTempDir tmp;
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    CFakeCanvas ca, cb;
    CWBImpl a{ca, WBEngineOptions{5000, FSPath2WCS(tmp.File("a/kVTemp/"))}};
    CWBImpl b{cb, WBEngineOptions{5000, FSPath2WCS(tmp.File("b/kVTemp/"))}};
    CHostChannel ha{61, a}, hb{61, b};
    ILocalMcuMgr* manager = nullptr;
    CStandinRelay relay;
    std::uint16_t relayPort = 0;
};

TEST_F(BoardThroughRelay, WhatOneUserDrawsReachesTheOthersBoard)
{
    CNotify na, nb;
    IWBSessionClient* ua = Join(ha, na);
    IWBSessionClient* ub = Join(hb, nb);
    ASSERT_NE(ua, nullptr);
    ASSERT_NE(ub, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        ua->IsDisconnected();
        ub->IsDisconnected();
        return na.connected.load() == 1 && nb.connected.load() == 1;
    }));

    CShapePage& p = *a.CurrentPage();
    p.AddStroke(nullptr, kShapePen, {{10, 10}, {60, 80}, {90, 20}}, 3, 0xFF);
    CShapeObj* rect = p.AddFigure(nullptr, kShapeRect, {10, 300}, {110, 400}, 1, 0);
    CTextObj* text = p.AddText(nullptr, {500, 500, 700, 520}, L"白板 text", WBLogFont{}, 0x123456);
    b.CurrentPage()->AddFigure(nullptr, kShapeEllipse, {230, 300}, {330, 400}, 5, 0x00FFFF);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(b.CurrentPage()->Count(), 4u);
    EXPECT_EQ(a.CurrentPage()->Count(), 4u);

    rect->selected = text->selected = true;
    a.SetColor(0x0000AA);
    p.DeselectAll();
    rect->selected = true;
    a.DeleteSelection();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(b.CurrentPage()->Count(), 3u);
    EXPECT_EQ(relay.StoreObjects(relayPort, 61), 3u) << "the relay's store holds the board a late joiner fetches";

    // B adds a page and A's board follows; A locks and B's board is locked.
    b.PageCommand(1, 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(a.PageCount(), 2);
    a.SendLock(true);
    EXPECT_TRUE(WaitUntil([&] {
        Pump();
        return b.Locked();
    }));
    EXPECT_TRUE(hb.IsLocked());

    ub->ReleaseConnections();
    ua->ReleaseConnections();
    hb.ReleaseConnections();
    ha.ReleaseConnections();
}

// A document printed on one board: its pages, its node and its page files
// reach the other member through the relay, the files landing in that
// board's own folder.
TEST_F(BoardThroughRelay, PrintedPagesReachTheOtherBoardWithTheirNodeAndFiles)
{
    CNotify na, nb;
    IWBSessionClient* ua = Join(ha, na);
    IWBSessionClient* ub = Join(hb, nb);
    ASSERT_NE(ua, nullptr);
    ASSERT_NE(ub, nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        ua->IsDisconnected();
        ub->IsDisconnected();
        return na.connected.load() == 1 && nb.connected.load() == 1;
    }));

    // The converter's page files in A's page folder: page k of 3 a raster
    // of its own size and colour.
    std::vector<std::vector<std::uint8_t>> files;
    for (int k = 1; k <= 3; ++k) {
        const int w = 200 + 10 * k, h = 100 + 10 * k;
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0x102030u * k);
        files.push_back(BuildPageEmf(reinterpret_cast<const std::uint8_t*>(px.data()), w, h, w * 4, 100));
        char name[32];
        std::snprintf(name, sizeof name, "temp_%03d.emf", k);
        ASSERT_TRUE(WriteFileBytes(tmp.File("a/kVTemp/") + name, files.back()));
    }
    a.OnPrintFinished(0, 3, L"report.pdf");
    ASSERT_EQ(a.PageCount(), 4);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(b.PageCount(), 4);
    const auto& top = b.Tree().Top();
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[1].text, L"report.pdf");
    EXPECT_EQ(b.Tree().GetDocumentPages(top[1].data), (std::vector<std::uint32_t>{2, 3, 4}));
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        CShapePage* p = b.PageAt(k);
        ASSERT_EQ(p->Count(), 1u);
        auto* d = dynamic_cast<CDocImageObj*>(p->Shapes().begin()->second.get());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->rect, (WBRect{0, 0, 200 + 10 * k, 100 + 10 * k}));
        EXPECT_EQ(d->localPath.rfind(b.ReceivedFolder(), 0), 0u) << WCS2FSPath(d->localPath);
        std::ifstream in(WCS2FSPath(d->localPath), std::ios::binary);
        const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, files[k - 1]);
    }

    ub->ReleaseConnections();
    ua->ReleaseConnections();
    hb.ReleaseConnections();
    ha.ReleaseConnections();
}

}  // namespace
