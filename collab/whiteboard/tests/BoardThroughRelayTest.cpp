// Board engines in one process sharing one board through a whiteboard object
// store: once a store of this process with each engine a participant, once
// the stand-in relay's store reached by UDP session clients from each
// engine's own whiteboard channel. A script using every command leaves
// byte-identical page streams on both boards after every step; a third
// board joining late fetches the same records on every page with shapes,
// the background and the lock from the store; a hostile document name
// lands as a clean file in the receiving board's folder only; a document of
// some 90 MB printed while one member is alone reaches a member joining
// afterwards whole, no session cut and no block lost on the way.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "EmfWriter.h"
#include "RelayBoard.h"
#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBTestSupport.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "interfaces/ILocalMcuMgr.h"
#include "media/IWBSessionClient.h"
#include "media/MediaDrops.h"
#include "media/WBChannel.h"
#include "nettest/LoopbackPort.h"
#include "standin/StandinRelay.h"

namespace {

constexpr std::uint32_t kBoardId = 61;

// A board's session to a store of this process: what its channel sends goes
// to the store as this participant's, and back; both ways queue, as
// sessions do, until the test pumps.
class CStoreLink;
using CLinkQueue = std::vector<std::pair<std::uint32_t, std::string>>;

class CStoreLink : public CWBSession {
public:
    CStoreLink(CWBChannel& channel, std::uint32_t participant, CLinkQueue& toStore)
        : CWBSession(channel), m_participant(participant), m_toStore(toStore)
    {
    }
    void OnReceivedDataFromChannel(const char* data, int len) override
    {
        m_toStore.emplace_back(m_participant, std::string(data, static_cast<std::size_t>(len)));
    }
    bool IsDisconnected() override { return false; }

private:
    std::uint32_t m_participant;
    CLinkQueue& m_toStore;
};

// The shared store of this process; its participants are the boards' links.
class CLinkedStore : public kvmedia::CWBDataTransCenter {
public:
    void SendWBCommand(std::uint32_t sessionId, const char* data, int len) override
    {
        toLinks.emplace_back(sessionId, std::string(data, static_cast<std::size_t>(len)));
    }
    using kvmedia::CWBDataTransCenter::SendWBCommand;
    // Hands the queued blocks on until both ways are empty.
    void Pump()
    {
        while (!toStore.empty() || !toLinks.empty()) {
            for (auto& [from, blk] : std::exchange(toStore, {}))
                OnWBData(from, blk.data(), static_cast<int>(blk.size()));
            for (auto& [to, blk] : std::exchange(toLinks, {}))
                if (auto it = links.find(to); it != links.end())
                    it->second->SendDataToChannel(blk.data(), static_cast<int>(blk.size()));
        }
    }

    CLinkQueue toStore, toLinks;
    std::map<std::uint32_t, std::unique_ptr<CStoreLink>> links;
};

struct CNotify : IWBSessionClientNotify {
    std::atomic<int> connected{0};
    void OnWBSessionConnected(std::uint32_t) override { ++connected; }
};

enum class EPath { Store, Relay };

// One user's board: its engine and, on the relay path, its channel and
// session client.
struct CUser {
    CUser(const std::string& folder) : engine(canvas, WBEngineOptions{5000, FSPath2WCS(folder)}) {}
    CFakeCanvas canvas;
    CWBImpl engine;
    CHostChannel channel{kBoardId, engine};
    CNotify notify;
    IWBSessionClient* client = nullptr;
    bool joined = false;
};

std::vector<std::uint8_t> PageRecords(CShapePage& page)
{
    CWBWriter w;
    page.WriteStream(w);
    return w.Data();
}

// Regular files under a folder, relative to it.
std::set<std::string> FilesUnder(const std::string& root)
{
    std::set<std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_regular_file())
            out.insert(std::filesystem::relative(e.path(), root).string());
    return out;
}

class SharedBoard;
struct CStep {
    const char* name;
    std::function<void(SharedBoard&)> act;
    // What has arrived on B besides equal page streams; null for nothing.
    std::function<bool(SharedBoard&)> arrived;
    std::function<void(SharedBoard&)> check;
};

class SharedBoard : public ::testing::TestWithParam<EPath> {
public:
    void SetUp() override
    {
        for (CUser* u : {&ua, &ub, &uc}) {
            ASSERT_TRUE(u->engine.Create(1920, 2784));
            u->canvas.sent.clear();
        }
        if (GetParam() == EPath::Relay) {
            manager = CreateLocalMcuMgr(0);
            ASSERT_NE(manager, nullptr);
            std::string error;
            ASSERT_TRUE(relay.Start(CRelaySettings(), error)) << error;
            relayPort = relay.OpenEndpoint(1, 1001);
        }
        Join(ua, 10);
        if (!m_bLateB)
            Join(ub, 11);
    }
    void TearDown() override
    {
        for (auto& [id, link] : store.links)
            link->ReleaseConnections();
        for (CUser* u : {&uc, &ub, &ua}) {
            if (u->client)
                u->client->ReleaseConnections();
            u->channel.RemoveSession(kvmedia::kWBOwnerSession);
            if (GetParam() == EPath::Relay)
                u->channel.ReleaseConnections();
        }
        if (GetParam() == EPath::Relay)
            relay.Stop();
        if (manager)
            manager->ReleaseConnections();
    }
    // The board's channel takes its engine as the owner and joins the
    // shared store.
    void Join(CUser& u, std::uint32_t participant)
    {
        u.joined = true;
        if (GetParam() == EPath::Store) {
            u.channel.AddSession(kvmedia::kWBOwnerSession);
            auto& link = store.links[participant];
            link = std::make_unique<CStoreLink>(u.channel, participant, store.toStore);
            link->Connect();
            store.AddSession(participant);
            return;
        }
        u.channel.Connect();
        u.channel.AddSession(kvmedia::kWBOwnerSession);
        u.client = CreateWBSessionClientUDP(u.notify, kBoardId, nettest::kLoopback, 0, 0, relayPort, 0, 0, 0, 0, false);
        ASSERT_NE(u.client, nullptr);
        ASSERT_TRUE(WaitUntil([&] {
            Pump();
            return u.notify.connected.load() == 1;
        }));
    }
    // Hands each joined engine's blocks to its channel and applies what
    // arrived; the session clients are polled as their owners do.
    void Pump()
    {
        for (CUser* u : {&ua, &ub, &uc}) {
            if (!u->joined)
                continue;
            for (auto& blk : std::exchange(u->canvas.sent, {}))
                u->channel.OnWBData(kvmedia::kWBOwnerSession, reinterpret_cast<const char*>(blk.data()),
                                    static_cast<int>(blk.size()));
            if (u->client)
                u->client->IsDisconnected();
        }
        store.Pump();
        loop.RunPending();
    }
    // Pumps until nothing is left to send, both boards save the same bytes
    // and what the step shows otherwise has arrived.
    bool Settle(const std::function<bool()>& arrived = nullptr)
    {
        return WaitUntil(
            [&] {
                Pump();
                return ua.canvas.sent.empty() && ub.canvas.sent.empty() && loop.PendingCount() == 0 &&
                       a.SaveBoardBytes() == b.SaveBoardBytes() && (!arrived || arrived());
            },
            20000);
    }
    void Run(const CStep& step)
    {
        SCOPED_TRACE(step.name);
        step.act(*this);
        ASSERT_TRUE(Settle(step.arrived ? std::function<bool()>([&] { return step.arrived(*this); }) : nullptr))
            << "the boards did not agree";
        EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes());
        if (step.check)
            step.check(*this);
    }
    // The media layer's drop counters that are not zero.
    static std::string Drops()
    {
        std::string out;
        for (int i = 0; i < static_cast<int>(EMediaDrop::Count); ++i)
            if (const auto n = GetMediaDropCount(static_cast<EMediaDrop>(i)))
                out += std::string("; ") + MediaDropName(static_cast<EMediaDrop>(i)) + " " + std::to_string(n);
        return out;
    }
    std::size_t StoredObjects()
    {
        return GetParam() == EPath::Store ? store.GetObjectCount() : relay.StoreObjects(relayPort, kBoardId);
    }

    CTempDir tmp;
    CHeadlessLoop loop;
    CScopedThreadLoop scope{&loop};
    CUser ua{tmp.File("a/kVTemp/")}, ub{tmp.File("b/kVTemp/")}, uc{tmp.File("c/kVTemp/")};
    CWBImpl& a = ua.engine;
    CWBImpl& b = ub.engine;
    CWBImpl& c = uc.engine;
    CLinkedStore store;
    ILocalMcuMgr* manager = nullptr;
    CStandinRelay relay;
    std::uint16_t relayPort = 0;
    // Shapes the script edits later.
    CShapeObj* line = nullptr;
    CShapeObj* rect = nullptr;
    CShapeObj* ellipse = nullptr;
    CTextObj* text = nullptr;
    CTextObj* note = nullptr;

protected:
    // B joins only when the test calls Join.
    bool m_bLateB = false;
};

// Only A on the board at first.
class LateJoiner : public SharedBoard {
public:
    LateJoiner() { m_bLateB = true; }
};

const auto kPathName = [](const auto& info) { return info.param == EPath::Store ? "Store" : "Relay"; };
INSTANTIATE_TEST_SUITE_P(Paths, SharedBoard, ::testing::Values(EPath::Store, EPath::Relay), kPathName);
INSTANTIATE_TEST_SUITE_P(Paths, LateJoiner, ::testing::Values(EPath::Store, EPath::Relay), kPathName);

// The board load comes first: the store keeps a loaded board as one object
// and edits only the shapes it stores one by one, so no later step touches
// the loaded shapes.
const std::vector<CStep> kScript = {
    {"a board load",
     [](SharedBoard& t) {
         t.a.CurrentPage()->AddFigure(nullptr, kShapeRect, {1500, 1500}, {1600, 1600}, 1, 0x445566);
         t.a.CurrentPage()->AddStroke(nullptr, kShapePen, {{1500, 1700}, {1550, 1750}}, 2, 0xFF);
         const std::wstring file = FSPath2WCS(t.tmp.File("saved.wtb"));
         ASSERT_TRUE(t.a.SaveBoardFile(file));
         t.a.ClearBoard();
         t.a.CurrentPage()->AddFigure(nullptr, kShapeRect, {5, 5}, {6, 6}, 1, 0);
         ASSERT_TRUE(t.a.LoadBoardFile(file));
         t.a.SendBoardFile(file);
     },
     nullptr, [](SharedBoard& t) { EXPECT_EQ(t.b.CurrentPage()->Count(), 2u); }},
    {"each shape kind",
     [](SharedBoard& t) {
         CShapePage& p = *t.a.CurrentPage();
         p.AddStroke(nullptr, kShapePen, {{10, 10}, {60, 80}, {90, 20}}, 3, 0xFF);
         p.AddStroke(nullptr, kShapeMarker, {{100, 10}, {160, 80}}, 4, 0xFF00);
         t.line = p.AddFigure(nullptr, kShapeLine, {300, 300}, {200, 200}, 2, 0xFF0000);
         t.rect = p.AddFigure(nullptr, kShapeRect, {10, 300}, {110, 400}, 1, 0);
         p.AddFigure(nullptr, kShapeFilledRect, {120, 300}, {220, 400}, 1, 0x808080);
         t.ellipse = p.AddFigure(nullptr, kShapeEllipse, {230, 300}, {330, 400}, 5, 0x00FFFF);
         p.AddFigure(nullptr, kShapeFilledEllipse, {340, 300}, {440, 400}, 1, 0xFF00FF);
         t.text = p.AddText(nullptr, {500, 500, 700, 520}, L"白板 text", WBLogFont{}, 0x123456);
         t.note = p.AddText(nullptr, {500, 600, 700, 620}, L"a note", WBLogFont{}, 0);
         p.AddPicture(nullptr, {600, 10, 632, 42}, CWBBitmap(32, 32));
         t.b.CurrentPage()->AddFigure(nullptr, kShapeEllipse, {900, 300}, {1000, 400}, 2, 0x0000FF);
     },
     nullptr, [](SharedBoard& t) { EXPECT_EQ(t.b.CurrentPage()->Count(), 13u); }},
    {"move",
     [](SharedBoard& t) {
         CShapePage& p = *t.a.CurrentPage();
         p.DeselectAll();
         t.line->selected = t.rect->selected = true;
         ASSERT_TRUE(p.BeginTrack({50, 350}));
         p.TrackStep({70, 360});
         ASSERT_TRUE(p.EndTrack({80, 370}));
     },
     nullptr, nullptr},
    {"resize",
     [](SharedBoard& t) {
         CShapePage& p = *t.a.CurrentPage();
         p.DeselectAll();
         t.ellipse->selected = true;
         ASSERT_TRUE(p.BeginTrack({330 + 4, 400 + 4}));
         ASSERT_TRUE(p.EndTrack({360, 420}));
     },
     nullptr, nullptr},
    {"text",
     [](SharedBoard& t) {
         t.note->text = L"re-edited";
         t.a.SendObjectText(0, *t.note);
     },
     nullptr, nullptr},
    {"colour",
     [](SharedBoard& t) {
         t.ellipse->selected = t.text->selected = true;
         t.a.SetColor(0x0000AA);
     },
     nullptr, nullptr},
    {"width", [](SharedBoard& t) { t.a.SetPenWidth(7); }, nullptr, nullptr},
    {"font",
     [](SharedBoard& t) {
         WBLogFont big;
         big.height = -30;
         big.weight = 700;
         t.a.SetFont(0x0000AA, big);
     },
     nullptr, nullptr},
    {"delete",
     [](SharedBoard& t) {
         t.a.CurrentPage()->DeselectAll();
         t.rect->selected = true;
         t.a.DeleteSelection();
     },
     nullptr, [](SharedBoard& t) { EXPECT_EQ(t.b.CurrentPage()->Count(), 12u); }},
    {"a page with a document of a hostile name",
     [](SharedBoard& t) {
         t.a.PageCommand(1, 2);
         const std::string png = t.tmp.File("slide.png");
         const auto image = BitmapToDib(CWBBitmap(40, 30));
         std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
         t.a.AddDocumentPageShape(*t.a.CurrentPage(), 40, 30, 77, L"../../slide.png", FSPath2WCS(png));
         t.a.Tree().AddDocumentPageItem(77, L"../../slide.png", 1);
         t.a.CurrentPage()->AddFigure(nullptr, kShapeRect, {1, 1}, {20, 20}, 1, 0);
     },
     nullptr,
     [](SharedBoard& t) {
         EXPECT_EQ(t.b.PageCount(), 2);
         ASSERT_FALSE(t.b.ReceivedFolder().empty());
         const std::string bFolder = std::filesystem::relative(WCS2FSPath(t.b.ReceivedFolder()), t.tmp.Path()).string();
         EXPECT_EQ(FilesUnder(t.tmp.Path()),
                   (std::set<std::string>{"saved.wtb", "slide.png", bFolder + "/slide.png_001.png"}));
     }},
    {"zoom", [](SharedBoard& t) { t.a.ZoomDocument(1.5f); }, nullptr,
     [](SharedBoard& t) {
         EXPECT_EQ(t.b.PageAt(1)->FindDocumentPage()->rect, (WBRect{0, 0, 60, 45}));
     }},
    {"clear",
     [](SharedBoard& t) {
         t.a.PageCommand(1, 3);
         t.a.CurrentPage()->AddFigure(nullptr, kShapeLine, {0, 0}, {9, 9}, 1, 0);
         t.a.ClearPage();
     },
     nullptr, [](SharedBoard& t) { EXPECT_EQ(t.b.PageCount(), 3); }},
    {"pages",
     [](SharedBoard& t) {
         t.a.PageCommand(2, 1);
         t.b.PageCommand(2, 2);
     },
     [](SharedBoard& t) { return t.a.CurrentIndex() == 1; }, nullptr},
    {"background", [](SharedBoard& t) { t.a.SendBackground(CWBBitmap(16, 16)); },
     [](SharedBoard& t) { return BitmapToDib(t.b.Background()) == BitmapToDib(t.a.Background()); }, nullptr},
    {"lock", [](SharedBoard& t) { t.a.SendLock(true); }, [](SharedBoard& t) { return t.b.Locked(); }, nullptr},
};

TEST_P(SharedBoard, EveryCommandLeavesBothBoardsAlikeAndALateJoinerFetchesTheBoard)
{
    for (const CStep& step : kScript) {
        Run(step);
        if (HasFatalFailure())
            return;
    }

    // A third board joins late and fetches the board from the store.
    const auto allShapes = [&] {
        for (int i = 0; i < a.PageCount(); ++i) {
            CShapePage& pa = *a.PageAt(i);
            if (pa.Count() == 0)
                continue;
            CShapePage* pc = i < c.PageCount() ? c.PageAt(i) : nullptr;
            if (!pc || pc->Count() != pa.Count())
                return false;
        }
        return true;
    };
    Join(uc, 12);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Pump();
            return allShapes() && c.Locked() && BitmapToDib(c.Background()) == BitmapToDib(a.Background());
        },
        20000))
        << "the late joiner holds " << c.PageCount() << " pages; locked " << c.Locked();
    // The joiner holds the records as the store kept them, texts measured
    // after their last change; drawing a page leaves them as they are.
    EXPECT_EQ(c.CurrentIndex(), 1);
    for (int i = 0; i < a.PageCount(); ++i)
        if (a.PageAt(i)->Count() != 0) {
            ASSERT_LT(i, c.PageCount());
            EXPECT_EQ(PageRecords(*c.PageAt(i)), PageRecords(*a.PageAt(i))) << "page " << i;
            cairo_t* dc = c.PageContext();
            c.PageAt(i)->DrawAll(dc);
            c.PageAt(i)->DrawAll(dc);
            cairo_destroy(dc);
            EXPECT_EQ(PageRecords(*c.PageAt(i)), PageRecords(*a.PageAt(i))) << "page " << i << " drawn";
        }
    EXPECT_EQ(BitmapToDib(c.Background()), BitmapToDib(a.Background()));
    EXPECT_EQ(c.PageAt(0)->Count(), a.PageAt(0)->Count());
    EXPECT_EQ(c.PageAt(1)->FindDocumentPage()->rect, (WBRect{0, 0, 60, 45}));
    EXPECT_EQ(b.SaveBoardBytes(), a.SaveBoardBytes()) << "the joiner changed nothing on the others' boards";
}

TEST_P(SharedBoard, WhatOneUserDrawsReachesTheOthersBoard)
{
    CShapePage& p = *a.CurrentPage();
    p.AddStroke(nullptr, kShapePen, {{10, 10}, {60, 80}, {90, 20}}, 3, 0xFF);
    CShapeObj* r = p.AddFigure(nullptr, kShapeRect, {10, 300}, {110, 400}, 1, 0);
    CTextObj* t = p.AddText(nullptr, {500, 500, 700, 520}, L"白板 text", WBLogFont{}, 0x123456);
    b.CurrentPage()->AddFigure(nullptr, kShapeEllipse, {230, 300}, {330, 400}, 5, 0x00FFFF);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(b.CurrentPage()->Count(), 4u);
    EXPECT_EQ(a.CurrentPage()->Count(), 4u);

    r->selected = t->selected = true;
    a.SetColor(0x0000AA);
    p.DeselectAll();
    r->selected = true;
    a.DeleteSelection();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(b.CurrentPage()->Count(), 3u);
    EXPECT_EQ(StoredObjects(), 3u) << "the store holds the board a late joiner fetches";

    // B adds a page and A's board follows; A locks and B's board is locked.
    b.PageCommand(1, 2);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(a.PageCount(), 2);
    a.SendLock(true);
    EXPECT_TRUE(Settle([&] { return b.Locked(); }));
    EXPECT_TRUE(ub.channel.IsLocked());
}

// A document printed on one board: its pages, its node and its page files
// reach the other member through the store, the files landing in that
// board's own folder.
TEST_P(SharedBoard, PrintedPagesReachTheOtherBoardWithTheirNodeAndFiles)
{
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
}

// A document larger than a session's send queue takes at once, printed
// while A is alone on the board: the store takes every page's shape (the
// blank first page holds none), and B joining afterwards fetches every page
// with its file.
TEST_P(LateJoiner, ALateJoinerGetsADocumentOfNinetyMegabytes)
{
    // Letter at 100 dpi, as the converter writes it: about 3.7 MB a page.
    constexpr int kPages = 24, w = 850, h = 1100;
    std::vector<std::vector<std::uint8_t>> files;
    std::uint64_t total = 0;
    for (int k = 1; k <= kPages; ++k) {
        std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0x010203u * k);
        files.push_back(BuildPageEmf(reinterpret_cast<const std::uint8_t*>(px.data()), w, h, w * 4, 100));
        total += files.back().size();
        char name[32];
        std::snprintf(name, sizeof name, "temp_%03d.emf", k);
        ASSERT_TRUE(WriteFileBytes(tmp.File("a/kVTemp/") + name, files.back()));
    }
    ASSERT_GT(total, 64ull << 20);
    const std::uint64_t cutBefore = GetMediaDropCount(EMediaDrop::ConsumerCut);
    const std::uint64_t fullBefore = GetMediaDropCount(EMediaDrop::WBStoreFull);
    a.OnPrintFinished(0, kPages, L"big.pdf");
    ASSERT_EQ(a.PageCount(), 1 + kPages);
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pump();
            return ua.canvas.sent.empty() && StoredObjects() >= static_cast<std::size_t>(kPages);
        },
        60000))
        << "the store holds " << StoredObjects() << " objects" << Drops();
    if (ua.client) {
        EXPECT_FALSE(ua.client->IsDisconnected()) << "A's session carried the burst";
    }

    Join(ub, 11);
    EXPECT_TRUE(WaitUntil(
        [&] {
            Pump();
            return b.PageCount() == 1 + kPages && a.SaveBoardBytes() == b.SaveBoardBytes();
        },
        120000))
        << b.PageCount() - 1 << " of " << kPages << " pages" << Drops();
    for (int k = 1; k <= kPages; ++k) {
        SCOPED_TRACE(k);
        CShapePage* p = b.PageAt(k);
        ASSERT_EQ(p->Count(), 1u);
        auto* d = dynamic_cast<CDocImageObj*>(p->Shapes().begin()->second.get());
        ASSERT_NE(d, nullptr);
        std::ifstream in(WCS2FSPath(d->localPath), std::ios::binary);
        const std::vector<std::uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(got, files[k - 1]);
    }
    if (ub.client) {
        EXPECT_FALSE(ub.client->IsDisconnected()) << "B's session carried the board";
        EXPECT_EQ(relay.Dropped("cap: queued bytes per sink"), 0u) << "the relay lost none of B's blocks";
    }
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::ConsumerCut), cutBefore) << "no session was cut";
    EXPECT_EQ(GetMediaDropCount(EMediaDrop::WBStoreFull), fullBefore);
}

// A board file of 40 MiB in pictures passes the sessions' frame cap as one
// block: it goes shape by shape, every block under the cap, and the peer
// and a late joiner hold it page by page; a file with one picture no block
// carries is refused, the board and the peers as they were.
TEST_P(SharedBoard, ABoardOverTheFrameCapReachesThePeerAndALateJoinerShapeByShape)
{
    // The file is made on a board of its own, out of the call.
    const std::wstring file = FSPath2WCS(tmp.File("pictures.wtb"));
    ASSERT_TRUE(WritePictureBoardFile(file, FSPath2WCS(tmp.File("maker/kVTemp/"))));
    ASSERT_GT(std::filesystem::file_size(WCS2FSPath(file)), 40u << 20);
    a.CurrentPage()->AddFigure(nullptr, kShapeRect, {5, 5}, {6, 6}, 1, 0);
    ASSERT_TRUE(Settle());
    const std::uint64_t cutBefore = GetMediaDropCount(EMediaDrop::ConsumerCut);

    ASSERT_EQ(a.OpenSharedBoardFile(file), CWBImpl::BoardOpen::Shared);
    ASSERT_EQ(a.PageCount(), 16);
    ASSERT_FALSE(ua.canvas.sent.empty());
    EXPECT_EQ(ua.canvas.sent.front().size(), kWBBlockHeadSize + 11) << "an empty board first";
    for (const auto& blk : ua.canvas.sent)
        EXPECT_LE(blk.size(), kWBMaxBlock);
    const std::vector<std::uint8_t> saved = a.SaveBoardBytes();
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pump();
            return b.SaveBoardBytes() == saved;
        },
        120000))
        << "B holds " << b.PageCount() << " pages" << Drops();
    for (int i = 0; i < a.PageCount(); ++i)
        EXPECT_EQ(PageRecords(*b.PageAt(i)), PageRecords(*a.PageAt(i))) << "page " << i;

    Join(uc, 12);
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pump();
            return c.PageCount() >= 15 && c.PageAt(14)->Count() == 2;
        },
        120000))
        << "the late joiner holds " << c.PageCount() << " pages" << Drops();
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(PageRecords(*c.PageAt(i)), PageRecords(*a.PageAt(i))) << "page " << i;

    EXPECT_EQ(GetMediaDropCount(EMediaDrop::ConsumerCut), cutBefore) << "no session was cut";

    // One picture of some 20 MB: no block carries its record.
    const std::wstring huge = FSPath2WCS(tmp.File("huge.wtb"));
    {
        CUser scratch(tmp.File("scratch/kVTemp/"));
        ASSERT_TRUE(scratch.engine.Create(1920, 2784));
        scratch.engine.CurrentPage()->AddPicture(nullptr, {0, 0, 3200, 3200}, NoisePicture(3200, 3200, 99));
        ASSERT_TRUE(scratch.engine.SaveBoardFile(huge));
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(a.OpenSharedBoardFile(huge), CWBImpl::BoardOpen::TooLarge);
    EXPECT_TRUE(ua.canvas.sent.empty());
    EXPECT_EQ(a.SaveBoardBytes(), saved);
}

}  // namespace
