/*
 * Sends chat and cast requests through a socket in a temporary folder and checks what arrives at a
 * recording target. A request handed over by socket is first queued on the headless loop and
 * reaches the target when the test runs that loop, so each check is preceded by a wait or a run.
 * Creating the window opens the rendezvous, and destroying it closes the rendezvous and drops what
 * is still queued.
 */
#include "shell/OCXMsgWnd.h"

#include <thread>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "base/HeadlessLoop.h"
#include "base/testing/WaitUntil.h"
#include "handover/Handover.h"
#include "paths/UserFolders.h"

namespace {

class CTarget : public IOCXMsgWndTarget {
public:
    void OpenSessionById(std::uint32_t userId) override
    {
        sessions.push_back(userId);
        threads.push_back(std::this_thread::get_id());
    }
    void StartCast(int castId, int castKind) override
    {
        casts.emplace_back(castId, castKind);
        threads.push_back(std::this_thread::get_id());
    }

    std::vector<std::uint32_t> sessions;
    std::vector<std::pair<int, int>> casts;
    // One entry per call of either kind, so that the thread of each delivery can be compared with
    // the test's own.
    std::vector<std::thread::id> threads;
};

class OCXMsgWndTest : public ::testing::Test {
protected:
    CTempFolder m_tmp;
    // Built from m_tmp and so declared after it: members are initialised in declaration order.
    std::wstring m_path = kvpath::WideFromUtf8(m_tmp / "qov.sock");
    CHeadlessLoop m_loop;
    CTarget m_target;
};

TEST_F(OCXMsgWndTest, HandedOverRequestsReachTheTargetOnTheLoopThread)
{
    COCXMsgWnd wnd(m_target, m_loop, m_path);
    EXPECT_FALSE(HandOverChatRequest(m_path, L"1234")) << "nobody runs yet";
    ASSERT_TRUE(wnd.Create());
    EXPECT_TRUE(kvhandover::IsListening(m_path)) << "how the updater sees that the program runs";
    EXPECT_TRUE(HandOverChatRequest(m_path, L"1234"));
    // Leading digits are enough: this request is accepted and arrives as 12.
    EXPECT_TRUE(HandOverChatRequest(m_path, L"12ab"));
    EXPECT_TRUE(HandOverCastRequest(m_path, 77, 2));
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_target.sessions.size() == 2 && m_target.casts.size() == 1; }));
    EXPECT_EQ(m_target.sessions, (std::vector<std::uint32_t>{1234, 12}));
    EXPECT_EQ(m_target.casts, (std::vector<std::pair<int, int>>{{77, 2}}));
    for (const auto& id : m_target.threads)
        EXPECT_EQ(id, std::this_thread::get_id());

    // A direct call delivers at once, without a run of the loop.
    EXPECT_EQ(wnd.OnHandoverChat(L"55"), 0);
    EXPECT_EQ(m_target.sessions.back(), 55u);

    wnd.DestroyWindow();
    EXPECT_FALSE(HandOverChatRequest(m_path, L"1"));
    EXPECT_FALSE(kvhandover::IsListening(m_path));
}

TEST_F(OCXMsgWndTest, RequestQueuedWhenTheWindowGoesIsDropped)
{
    {
        COCXMsgWnd wnd(m_target, m_loop, m_path);
        ASSERT_TRUE(wnd.Create());
        ASSERT_TRUE(HandOverChatRequest(m_path, L"9"));
        // This wait is not given the loop, so the request is still pending when the inner scope
        // destroys the window.
        ASSERT_TRUE(WaitUntil([&] { return m_loop.PendingCount() == 1; }));
    }
    m_loop.RunPending();
    EXPECT_TRUE(m_target.sessions.empty());
}

TEST_F(OCXMsgWndTest, SecondInstanceCannotTakeTheRendezvous)
{
    COCXMsgWnd first(m_target, m_loop, m_path);
    COCXMsgWnd second(m_target, m_loop, m_path);
    ASSERT_TRUE(first.Create());
    EXPECT_FALSE(second.Create());
}

}  // namespace
