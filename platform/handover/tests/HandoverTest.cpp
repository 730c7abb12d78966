/*
 * Runs a real server against the client functions, over a socket in a temporary folder, and checks
 * delivery, ownership of the path, dropped frames and the peer check. Requests reach the inbox on
 * the server's thread, after the client has its answer, so the tests wait for the count before
 * they read the items. Frames that SendRequest would not produce or deliver are written by hand on
 * a raw socket.
 */
#include "handover/Handover.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "base/testing/WaitUntil.h"
#include "paths/UserFolders.h"

namespace {

using kvhandover::CHandoverServer;
using kvhandover::SendResult;
using Fields = std::vector<std::wstring>;

// Collects what the server thread hands over.
class CInbox {
public:
    void Put(const Fields& f)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_items.push_back(f);
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_items.size();
    }
    std::vector<Fields> Items()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_items;
    }

private:
    std::mutex m_lock;
    std::vector<Fields> m_items;
};

class HandoverTest : public ::testing::Test {
protected:
    CTempFolder m_tmp;
    std::wstring m_path = kvpath::WideFromUtf8(m_tmp / "qov.sock");
    CInbox m_inbox;
    // Declared last so that it is destroyed first: its thread is joined while the inbox it fills
    // and the folder holding its socket still exist.
    CHandoverServer m_server{m_path, [this](const Fields& f) { m_inbox.Put(f); }};
};

TEST_F(HandoverTest, RequestsReachTheReceiver)
{
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1234"}), SendResult::NoInstance);
    EXPECT_FALSE(kvhandover::IsListening(m_path));
    ASSERT_TRUE(m_server.Start());
    EXPECT_TRUE(kvhandover::IsListening(m_path));
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1234"}), SendResult::Delivered);
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"cast", L"77", L"2"}), SendResult::Delivered);
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"用户\t with blanks", L""}), SendResult::Delivered);
    ASSERT_TRUE(WaitUntil([this] { return m_inbox.Count() >= 3; }));
    // One server thread takes the connections in turn, so the items stand in the order they were
    // sent.
    const auto items = m_inbox.Items();
    EXPECT_EQ(items[0], (Fields{L"chat", L"1234"}));
    EXPECT_EQ(items[1], (Fields{L"cast", L"77", L"2"}));
    EXPECT_EQ(items[2], (Fields{L"chat", L"用户\t with blanks", L""}));

    struct stat st {};
    ASSERT_EQ(::stat(kvpath::Utf8FromWide(m_path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    m_server.Stop();
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1"}), SendResult::NoInstance);
    EXPECT_FALSE(kvpath::PathExists(m_path));
}

TEST_F(HandoverTest, OnlyOneServerPerSocketAndStaleSocketsAreReplaced)
{
    ASSERT_TRUE(m_server.Start());
    // flock belongs to the open file, not the process, so two servers compete even inside one
    // process. With a null handler the server still answers, which the last check here relies on.
    CHandoverServer second(m_path, nullptr);
    EXPECT_FALSE(second.Start());
    EXPECT_TRUE(kvhandover::IsListening(m_path)) << "the loser does not disturb the first";
    m_server.Stop();

    // A socket file left behind by a process that died.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, kvpath::Utf8FromWide(m_path).c_str());
    // Bound but not listening, then closed: the file stays while connects to it are refused, as
    // after a crash.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ::close(fd);
    ASSERT_TRUE(kvpath::PathExists(m_path));
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1"}), SendResult::NoInstance);
    ASSERT_TRUE(second.Start());
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1"}), SendResult::Delivered);
}

TEST_F(HandoverTest, OversizedAndMalformedRequestsAreDropped)
{
    ASSERT_TRUE(m_server.Start());
    // "chat" and its NUL take 5 bytes, the digits and theirs 4097: 4102 in all, over the limit of
    // 4096, so the client gives up before sending.
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", std::wstring(kvhandover::kMaxRequest, L'1')}),
              SendResult::Failed);
    // A frame whose last field has no NUL.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, kvpath::Utf8FromWide(m_path).c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    const char frame[] = {0, 0, 0, 4, 'c', 'h', 'a', 't'};
    ASSERT_EQ(::send(fd, frame, sizeof(frame), 0), static_cast<ssize_t>(sizeof(frame)));
    char answer = 0;
    EXPECT_EQ(::recv(fd, &answer, 1, 0), 0) << "closed without an answer";
    ::close(fd);
    // A bad frame costs only its own connection. The server goes on, and this is the one request
    // that reaches the inbox.
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"5"}), SendResult::Delivered);
    ASSERT_TRUE(WaitUntil([this] { return m_inbox.Count() >= 1; }));
    EXPECT_EQ(m_inbox.Items().size(), 1u);
}

TEST_F(HandoverTest, ConnectionFromAnotherUserIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a child under another user id";
    // Let the other user reach the socket at all, so that only the peer
    // check stands in its way.
    ASSERT_EQ(::chmod(m_tmp.Path().c_str(), 0755), 0);
    ASSERT_TRUE(m_server.Start());
    // Has to follow Start, which sets the mode to 0600.
    ASSERT_EQ(::chmod(kvpath::Utf8FromWide(m_path).c_str(), 0666), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after giving up root the child could no longer change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // The client also refuses a listener of another user, so send the
        // frame by hand.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, kvpath::Utf8FromWide(m_path).c_str());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0)
            ::_exit(3);
        // Length 8 is "chat" and NUL (5) plus "99" and NUL (3). The frame is well formed, so the
        // peer check is what turns it away.
        const char frame[] = {0, 0, 0, 8, 'c', 'h', 'a', 't', 0, '9', '9', 0};
        [[maybe_unused]] ssize_t n = ::send(fd, frame, sizeof(frame), MSG_NOSIGNAL);
        char answer = 0;
        ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user got an answer or could not connect";
    // The server counts the refusal before it closes the connection, so the number is settled once
    // the child has seen the close and ended.
    EXPECT_EQ(m_server.RefusedCount(), 1u);
    EXPECT_EQ(kvhandover::SendRequest(m_path, {L"chat", L"1"}), SendResult::Delivered);
    ASSERT_TRUE(WaitUntil([this] { return m_inbox.Count() >= 1; }));
    EXPECT_EQ(m_inbox.Items(), (std::vector<Fields>{{L"chat", L"1"}}));
}

TEST(HandoverPath, LivesInThePrivateRuntimeFolder)
{
    CTempFolder tmp;
    CScopedEnv run("XDG_RUNTIME_DIR", tmp.Path().c_str());
    // MainProgramSocketPath adds just the file name; the "kvsuite/" part, slash included, comes
    // from UserRuntimeFolder.
    EXPECT_EQ(kvhandover::MainProgramSocketPath(),
              kvpath::WideFromUtf8(tmp / "kvsuite/qov-7A2F9D30-C6B1-4E27-9D3C-2B97E0A5D4C8.sock"));
}

}  // namespace
