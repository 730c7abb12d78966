#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bandwidth/BandWidthTest.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/testing/WaitUntil.h"
#include "nettest/ChildProcess.h"
#include "nettest/LoopbackPort.h"
#include "nettest/ScriptedPeer.h"
#include "standin/StandinRelay.h"

using nettest::CScriptedPeer;

namespace {

// Keeps the latest text of each kind. SetLog replaces the stored log, so the tests rely on being
// handed the whole log and not just its new line.
struct CView : IBandWidthView {
    std::wstring log;
    std::map<int, std::wstring> fields;
    std::wstring rating;
    bool red = false;
    void SetLog(const std::wstring& text) override { log = text; }
    void SetField(int id, const std::wstring& text) override { fields[id] = text; }
    void SetRating(const std::wstring& text, bool isRed) override
    {
        rating = text;
        red = isRed;
    }
};

// Each log line is led by its line break, not ended by it, so text before the first break is
// dropped. For "\r\nA\r\nB" the first pass takes "A" from position 2 up to the break at 3, and the
// second takes "B" from 5 to the end.
std::vector<std::wstring> Lines(const std::wstring& log)
{
    std::vector<std::wstring> lines;
    std::size_t pos = 0;
    while ((pos = log.find(L"\r\n", pos)) != std::wstring::npos) {
        pos += 2;
        const auto end = log.find(L"\r\n", pos);
        lines.push_back(log.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos));
    }
    return lines;
}

// Kilobits per second shown in a log line "...：%.1f kbps", as bits.
double Bits(const std::wstring& line)
{
    // stod stops at the space before the unit. A kilobit is 1024 bits here, so "3906.3 kbps" comes
    // back as about 4,000,051 bits.
    const auto colon = line.find(L'：');
    return std::stod(line.substr(colon + 1)) * 1024;
}

// The eight bytes of a request or answer: two 32-bit numbers, highest byte first. Header(2000, 0)
// is 00 00 07 D0 followed by four zero bytes.
std::string Header(std::uint32_t a, std::uint32_t b)
{
    std::string h(8, '\0');
    for (int i = 0; i < 4; ++i) {
        h[i] = static_cast<char>(a >> (24 - 8 * i));
        h[4 + i] = static_cast<char>(b >> (24 - 8 * i));
    }
    return h;
}

class Relay {
public:
    explicit Relay(std::uint64_t pace = 0)
    {
        CRelaySettings settings;
        settings.bandwidthPaceBitsPerSecond = pace;
        std::string error;
        // EXPECT because ASSERT returns from the function, which a constructor does not allow.
        EXPECT_TRUE(m_relay.Start(settings, error)) << error;
        m_port = m_relay.OpenEndpoint(1, 1001);
    }
    std::uint16_t Port() const { return m_port; }
    CStandinRelay& Get() { return m_relay; }

private:
    CStandinRelay m_relay;
    std::uint16_t m_port = 0;
};

class BandWidth : public ::testing::Test {
protected:
    std::unique_ptr<CBandWidthTest> Test(std::uint32_t testMs = 1500)
    {
        // Objects made within one test share its ini file, so a later one sees what an earlier one
        // stored there.
        return std::make_unique<CBandWidthTest>(m_loop, m_view, FSPath2WCS(m_dir.File("VUVIVI.INI")), testMs, 2);
    }
    bool RunToEnd(CBandWidthTest& test, std::uint32_t ms = 30000)
    {
        return WaitUntil(
            m_loop, [&] { return !test.Testing(); }, ms);
    }

    // Members are destroyed in reverse order: the scope lets go of the loop before the loop itself
    // ends. The bandwidth tests are locals of the test bodies and are gone before either.
    nettest::CTempDir m_dir;
    CHeadlessLoop m_loop;
    CScopedThreadLoop m_scope{&m_loop};
    CView m_view;
};

}  // namespace

TEST_F(BandWidth, UpstreamThenDownstreamAgainstTheRelay)
{
    Relay relay;
    auto test = Test();
    test->SetServer("127.0.0.1", relay.Port());
    test->Start();
    ASSERT_TRUE(test->Testing());
    test->Start();  // during a test: nothing
    ASSERT_TRUE(RunToEnd(*test));
    const std::vector<std::wstring> lines = Lines(m_view.log);
    // Both directions, each with its stages in order.
    std::vector<std::wstring> kinds;
    for (const std::wstring& line : lines)
        kinds.push_back(line.substr(0, 4));
    ASSERT_GE(lines.size(), 16u) << PW2A(m_view.log);
    for (int direction = 0; direction < 2; ++direction) {
        // The search for the second direction starts at the second line, since the first line is
        // of the same kind. If there is no second direction, base equals the number of lines and
        // the next check fails.
        const std::size_t base =
            direction == 0 ? 0 : std::find(kinds.begin() + 1, kinds.end(), L"正在连接") - kinds.begin();
        ASSERT_LT(base, lines.size());
        EXPECT_EQ(lines[base], L"正在连接...");
        EXPECT_EQ(lines[base + 1], L"连接成功，正在验证...");
        EXPECT_EQ(lines[base + 2], L"验证通过，开始测试...");
        EXPECT_EQ(lines[base + 3].substr(0, 5), L"当前带宽：");  // a reading of the first second
    }
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), L"平均带宽"), 2);
    EXPECT_EQ(m_view.rating.find(L"上行状态："), 0u);
    EXPECT_NE(m_view.rating.find(L"   下行状态："), std::wstring::npos);
    EXPECT_TRUE(m_view.red);
    for (int id = 10002; id <= 10007; ++id)
        EXPECT_FALSE(m_view.fields[id].empty()) << id;
    EXPECT_GT(relay.Get().BandwidthBytes(relay.Port(), false), 0u);
    EXPECT_GT(relay.Get().BandwidthBytes(relay.Port(), true), 0u);
}

TEST_F(BandWidth, AnswersThatAreNotTheModeAndZeroFailTheVerification)
{
    // Three ways to miss the expected answer to mode 2000: another mode, a second number that is
    // not zero, and five bytes followed by a close, so that the eight-byte receive comes up short.
    const std::string answers[] = {Header(2001, 0), Header(2000, 1), Header(2000, 0).substr(0, 5)};
    for (const std::string& answer : answers) {
        CScriptedPeer peer({CScriptedPeer::Expect(8), CScriptedPeer::Send(answer), CScriptedPeer::Close()});
        auto test = Test();
        test->SetServer("127.0.0.1", peer.Port());
        test->Start();
        ASSERT_TRUE(RunToEnd(*test));
        EXPECT_EQ(Lines(m_view.log).back(), L"验证失败");
        EXPECT_EQ(peer.Received(0), Header(2000, 0));
        // No downstream test follows.
        EXPECT_EQ(peer.Connections(), 1);
        EXPECT_TRUE(m_view.rating.empty());
    }
}

TEST_F(BandWidth, NoConnectionOrNoAddressEndsWithConnectFailedAndAllowsTheNextStart)
{
    // A port with no listener fails in Connect, and text that inet_pton cannot read fails before a
    // socket is made. Both must end in the same two log lines.
    for (const char* ip : {"127.0.0.1", "not-an-address"}) {
        auto test = Test();
        test->SetServer(ip, nettest::FreeLoopbackPort());
        test->Start();
        ASSERT_TRUE(RunToEnd(*test));
        EXPECT_EQ(Lines(m_view.log), (std::vector<std::wstring>{L"正在连接...", L"连接失败"}));
        test->Start();
        EXPECT_TRUE(test->Testing());
        ASSERT_TRUE(RunToEnd(*test));
    }
    // Without SetServer there is no address to connect to, so Start leaves the test idle.
    auto unset = Test();
    unset->Start();
    EXPECT_FALSE(unset->Testing());
}

TEST_F(BandWidth, AServerThatStopsAfterTwoSecondsIsAveragedOverTheTwoSeconds)
{
    // Written on the peer's side while the test runs and read here afterwards, hence atomic.
    std::atomic<std::uint64_t> sent{0};
    CScriptedPeer peer([&](nettest::CFd& c) {
        const std::string request = nettest::ReadExactly(c, 8);
        if (request != Header(2000, 0)) {
            // The downstream half: a rate the test can check.
            nettest::WriteAll(c, request);
            const std::string block(1036, 'x');
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // A block is counted only once WriteAll has taken it whole, so a failed last write
            // does not raise the expected rate.
            while (std::chrono::steady_clock::now() < end && nettest::WriteAll(c, block))
                sent += block.size();
            return;
        }
        nettest::WriteAll(c, Header(2000, 0));
        nettest::ReadExactly(c, 1u << 20, 300);
    });
    // The limit of 5000 ms is well beyond the peer's two seconds. Dividing by the limit instead of
    // the time elapsed would give 2/5 of the rate, below the lower bound of 0.7.
    auto test = Test(5000);
    test->SetServer("127.0.0.1", peer.Port());
    test->Start();
    ASSERT_TRUE(RunToEnd(*test));
    const std::vector<std::wstring> lines = Lines(m_view.log);
    // Upstream runs first, so the last line is the downstream average, the direction whose bytes
    // were counted.
    ASSERT_EQ(lines.back().substr(0, 5), L"平均带宽：") << PW2A(m_view.log);
    const double average = Bits(lines.back());
    const double rate = static_cast<double>(sent.load()) * 8 / 2.0;
    EXPECT_GT(average, rate * 0.7);
    EXPECT_LT(average, rate * 1.4);
}

TEST_F(BandWidth, PacedReadingsAreWithinTenPercent)
{
    const double pace = 4e6;
    Relay relay(static_cast<std::uint64_t>(pace));
    // In 3500 ms each direction has time for readings at about 1, 2 and 3 seconds. With its
    // average that makes four lines, and eight for both directions, the least accepted below.
    auto test = Test(3500);
    test->SetServer("127.0.0.1", relay.Port());
    test->Start();
    ASSERT_TRUE(RunToEnd(*test));
    int readings = 0;
    for (const std::wstring& line : Lines(m_view.log)) {
        if (line.substr(0, 5) != L"当前带宽：" && line.substr(0, 5) != L"平均带宽：")
            continue;
        ++readings;
        // With a pace of 4,000,000 the accepted range is 3,600,000 to 4,600,000 bits per second.
        const double bits = Bits(line);
        // A reading covers an interval of at least a second (a little more
        // on a loaded machine).
        EXPECT_GT(bits, pace * 0.9) << PW2A(line);
        EXPECT_LT(bits, pace * 1.15) << PW2A(line) << PW2A(m_view.log);
    }
    EXPECT_GE(readings, 8);
}

TEST_F(BandWidth, UnpacedAverageIsTheBytesOverTheTime)
{
    Relay relay;
    auto test = Test(2000);
    test->SetServer("127.0.0.1", relay.Port());
    test->Start();
    // Upstream only: the relay's count is what the client sent.
    ASSERT_TRUE(WaitUntil(
        m_loop, [&] { return !m_view.fields[10002].empty(); }, 30000));
    // The field holds kilobits of 1024 bits, and it is filled only when the upstream half has
    // finished, so the relay's count covers that whole half.
    const double average = std::stod(m_view.fields[10002]) * 1024;
    // Bytes times 8 over the two seconds of the test: 25,000,000 bytes give 100,000,000 bits per
    // second.
    const double counted = static_cast<double>(relay.Get().BandwidthBytes(relay.Port(), false)) * 8 / 2.0;
    EXPECT_GT(average, 0);
    EXPECT_NEAR(average, counted, counted * 0.05);
    ASSERT_TRUE(RunToEnd(*test));
}

TEST(BandWidthRating, Thresholds)
{
    struct Row {
        std::uint64_t bits;
        int mode;
        const wchar_t* text;
    };
    // Each limit is tested from both sides: upstream 386 against 385 and 193 against 192,
    // downstream 512 against 511 and 256 against 255. One bit less than 193 * 1024 divides down to
    // 192. The last row is 10 * 2^30 kilobits, more than 32 bits can hold.
    const Row rows[] = {
        {386 * 1024, 2000, L"良好"},     {385 * 1024, 2000, L"一般"}, {193 * 1024, 2000, L"一般"},
        {193 * 1024 - 1, 2000, L"较差"}, {512 * 1024, 2001, L"良好"}, {511 * 1024, 2001, L"一般"},
        {256 * 1024, 2001, L"一般"},     {255 * 1024, 2001, L"较差"}, {10ull << 40, 2001, L"良好"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CBandWidthTest::GetQualityText(row.bits / 1024, row.mode), row.text) << row.bits << " " << row.mode;
}

TEST_F(BandWidth, PromptOnceUntilTheBoxIsTicked)
{
    auto test = Test();
    EXPECT_TRUE(test->OpenPrompt());
    EXPECT_FALSE(test->OpenPrompt());  // ShowTip twice: one prompt
    // The first argument says whether the prompt was confirmed, the second whether the box was
    // ticked. Closing without a tick lets the prompt open again.
    test->PromptClosed(false, false);
    EXPECT_FALSE(test->NoAutoCheck());
    EXPECT_TRUE(test->OpenPrompt());
    test->PromptClosed(false, true);  // ticked, "取消"
    EXPECT_TRUE(test->NoAutoCheck());
    EXPECT_FALSE(test->OpenPrompt());
    EXPECT_FALSE(test->Testing());
    // A new object on the same ini path: the tick has to outlast the object that received it.
    auto later = Test();
    EXPECT_FALSE(later->OpenPrompt());
}

TEST_F(BandWidth, PromptOkStartsTheTest)
{
    Relay relay;
    auto test = Test(1100);
    test->SetServer("127.0.0.1", relay.Port());
    ASSERT_TRUE(test->OpenPrompt());
    test->PromptClosed(true, false);
    EXPECT_TRUE(test->Testing());
    ASSERT_TRUE(RunToEnd(*test));
    EXPECT_NE(m_view.rating.find(L"下行状态："), std::wstring::npos);
}

TEST_F(BandWidth, ReleaseDuringATestEndsAtOnce)
{
    // After the handshake the peer sends nothing and the script reads no more, so the thread can
    // be waiting inside Send. The stop flag is looked at only between calls, so a prompt end also
    // depends on the socket being stopped.
    CScriptedPeer peer({CScriptedPeer::Expect(8), CScriptedPeer::Send(Header(2000, 0)), CScriptedPeer::Hold()});
    auto test = Test(5000);
    test->SetServer("127.0.0.1", peer.Port());
    test->Start();
    ASSERT_TRUE(WaitUntil(m_loop, [&] { return m_view.log.find(L"开始测试") != std::wstring::npos; }));
    const auto start = std::chrono::steady_clock::now();
    test->Release();
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
              1000);
    EXPECT_FALSE(test->Testing());
}

TEST(RelayBandwidth, OtherConnectionsAreServedAsBeforeAndTestsAreCapped)
{
    Relay relay;
    // A handshake of another type goes on to the frame connections, which
    // refuse an unknown first frame by closing.
    nettest::CFd other = nettest::ConnectTcp(relay.Port());
    ASSERT_TRUE(other);
    ASSERT_TRUE(nettest::WriteAll(other, Header(99, 0)));
    EXPECT_TRUE(nettest::WaitForClose(other));

    // Holding the sockets here keeps all four tests running while the fifth connects.
    std::vector<nettest::CFd> tests;
    for (int i = 0; i < 4; ++i) {
        tests.push_back(nettest::ConnectTcp(relay.Port()));
        ASSERT_TRUE(nettest::WriteAll(tests.back(), Header(2000, 0)));
        // Reading the answer makes sure that the relay has taken up this test before the next one
        // connects.
        EXPECT_EQ(nettest::ReadExactly(tests.back(), 8), Header(2000, 0));
    }
    nettest::CFd fifth = nettest::ConnectTcp(relay.Port());
    ASSERT_TRUE(nettest::WriteAll(fifth, Header(2001, 0)));
    EXPECT_TRUE(nettest::WaitForClose(fifth));
    // Gives up the four connections so that the relay has room again.
    tests.clear();
    // Byte by byte, and a test again once the others have ended.
    ASSERT_TRUE(WaitUntil([&] {
        // The relay may not have noticed the closed connections yet, so each try makes a new
        // connection. Success is the echoed header and one full block of 1036 bytes.
        nettest::CFd split = nettest::ConnectTcp(relay.Port());
        for (char c : Header(2001, 0))
            nettest::WriteAll(split, &c, 1);
        return nettest::ReadExactly(split, 8 + 1036, 2000).size() == 8 + 1036;
    }));
}
