// The stand-in under hostile clients on loopback, each scenario with the
// resident memory of this process (which holds the server) bounded, and a
// normal pair of users still signing in and exchanging a message afterwards.
// Each test prints the peak resident size of its process. Running out of
// descriptors is a test of the program (StandinProgramTest.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "base/TestClock.h"
#include "PictureBlocks.h"
#include "base/testing/WaitUntil.h"
#include "standin/StandinHarness.h"

namespace {

constexpr std::size_t kMiB = 1024 * 1024;

std::string BigEndian32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

class HostileLoad : public ::testing::Test {
protected:
    void Start(const CStandinSettings& settings = CStandinHarness::TestSettings())
    {
        harness = std::make_unique<CStandinHarness>(settings);
        ASSERT_TRUE(harness->Start()) << harness->LastError();
        baseline = CStandinHarness::ResidentBytes();
    }

    void TearDown() override
    {
        const double peak = double(CStandinHarness::PeakResidentBytes()) / double(kMiB);
        std::printf("peak resident size of the scenario: %.1f MiB\n", peak);
        RecordProperty("peak_rss_mib", std::to_string(peak));
    }

    std::unique_ptr<CRawClient> SignIn(const std::string& user, std::uint32_t* uid = nullptr)
    {
        return harness->SignIn(user, CStandinHarness::Demo(user).password, uid);
    }

    // Growth of the resident size since Start stays under limit.
    void ExpectResidentGrowthBelow(std::size_t limit)
    {
        // The sanitizers keep freed memory aside for a while to catch late
        // uses: the resident size then says nothing about the server.
        if (CStandinHarness::kSanitized)
            return;
        const std::size_t now = CStandinHarness::ResidentBytes();
        EXPECT_LT(now > baseline ? now - baseline : 0, limit)
            << "resident " << now / kMiB << " MiB, at the start " << baseline / kMiB << " MiB";
    }

    // What must hold after every scenario.
    void ExpectPairStillServed(const std::string& a = "judy", const std::string& b = "mallory")
    {
        std::uint32_t aId = 0, bId = 0;
        auto first = SignIn(a, &aId);
        auto second = SignIn(b, &bId);
        ASSERT_TRUE(first && second) << "a normal pair no longer signs in";
        CCmdPacket message("VUD_IM", "MESSAGE", aId, bId);
        message.PutAttrib("msg", "still served");
        ASSERT_TRUE(first->SendPacket(message));
        auto got = second->WaitFor("VUD_IM", "MESSAGE");
        ASSERT_TRUE(got) << "the message of a normal pair did not arrive";
        EXPECT_EQ(got->GetAttrib("msg"), "still served");
    }

    // A request every signed-in user gets an answer to.
    static bool Answers(CRawClient& client, std::uint32_t uid, std::uint32_t timeoutMs = 5000)
    {
        return client.SendPacket(CCmdPacket("VUD_IM", "TOTAL_COUNT", uid, uid)) &&
               client.WaitFor("VUD_IM", "TOTAL_COUNT", timeoutMs).has_value();
    }

    std::unique_ptr<CStandinHarness> harness;
    std::size_t baseline = 0;
};

TEST_F(HostileLoad, FramesBeforeLoginAreCappedSmall)
{
    Start();
    const std::string hello(8, '\0');
    std::vector<std::unique_ptr<CRawClient>> hostile;
    for (int i = 0; i < 50; ++i) {
        auto client = std::make_unique<CRawClient>();
        ASSERT_TRUE(client->Connect(harness->CommandPort()));
        ASSERT_TRUE(client->SendBytes(hello + BigEndian32(60 * kMiB) + "abc"));
        hostile.push_back(std::move(client));
    }
    for (auto& client : hostile)
        EXPECT_TRUE(client->WaitForClose()) << "a claimed frame of 60 MiB before login ends the connection";
    EXPECT_TRUE(WaitUntil([&] {
        return harness->Server().Log().OnceCount("closed frame length 62914560 is above the cap of 65536") == 50;
    }));
    ExpectResidentGrowthBelow(16 * kMiB);
    ExpectPairStillServed();
}

TEST_F(HostileLoad, UnfinishedFramesShareOneBudgetAndTheNewestGo)
{
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.intakeBudgetBytes = 9 * kMiB;
    Start(settings);
    // Signed in, each may send frames up to 64 MiB; four unfinished ones of
    // 2 MiB fit the budget, every further one is over it.
    std::vector<std::unique_ptr<CRawClient>> senders;
    for (const char* user : {"alice", "bob", "carol", "dave", "erin", "frank", "grace", "heidi"}) {
        auto client = SignIn(user);
        ASSERT_TRUE(client) << user;
        client->SendBytes(BigEndian32(60 * kMiB) + std::string(2 * kMiB, 'x'));
        senders.push_back(std::move(client));
    }
    for (std::size_t i = 4; i < senders.size(); ++i)
        EXPECT_TRUE(senders[i]->WaitForClose()) << "sender " << i << " is among the newest";
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(senders[i]->WaitForClose(200)) << "sender " << i << " came before the crowd";
    EXPECT_TRUE(harness->LogContains("went over the budget"));
    ExpectResidentGrowthBelow(48 * kMiB);
    ExpectPairStillServed();
}

TEST_F(HostileLoad, JunkCommandNamesNeitherFillTheLogNorSilenceIt)
{
    Start();
    std::uint32_t aliceId = 0;
    auto alice = SignIn("alice", &aliceId);
    ASSERT_TRUE(alice);
    // 5000 distinct names, the first hundred of half a megabyte each.
    for (int i = 0; i < 5000; ++i) {
        const std::string name = "JUNK_" + std::to_string(i) + (i < 100 ? std::string(512 * 1024, 'J') : "");
        const bool unknownNamespace = i % 2 == 0;
        ASSERT_TRUE(alice->SendPacket(unknownNamespace ? CCmdPacket(("VUD_" + name).c_str(), "X", aliceId, aliceId)
                                                       : CCmdPacket("VUD_IM", name.c_str(), aliceId, aliceId)));
    }
    // And as many before login.
    CRawClient stranger;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(stranger, harness->CommandPort(), version));
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(stranger.SendPacket(CCmdPacket("VUD_IM", ("EARLY_" + std::to_string(i)).c_str(), 0, 0)));
    ASSERT_TRUE(Answers(*alice, aliceId, 20000));

    CStandinLog& log = harness->Server().Log();
    EXPECT_LE(log.KeyBytes(), 3 * CStandinLog::kMaxDetailsPerKind * CStandinLog::kMaxKey + 1024);
    EXPECT_EQ(log.OverflowCount("command"), 2500u - CStandinLog::kMaxDetailsPerKind);
    EXPECT_EQ(log.OverflowCount("namespace"), 2500u - CStandinLog::kMaxDetailsPerKind);
    // A fault of another kind, after all that, is still logged.
    CRawClient wrongType;
    ASSERT_TRUE(wrongType.Connect(harness->CommandPort()));
    ASSERT_TRUE(wrongType.SendHandshake(7));
    EXPECT_TRUE(wrongType.WaitForClose());
    EXPECT_TRUE(WaitUntil([&] { return harness->LogContains("handshake of type 7 refused"); }));
    for (const std::string& line : harness->LogLines())
        EXPECT_LE(line.size(), CStandinLog::kMaxLine);
    ExpectResidentGrowthBelow(32 * kMiB);
    ExpectPairStillServed();
}

TEST_F(HostileLoad, AUserWhoNeverReadsIsDroppedNotTheSender)
{
    Start();
    std::uint32_t aliceId = 0, bobId = 0;
    auto alice = SignIn("alice", &aliceId);  // never reads from here on
    auto bob = SignIn("bob", &bobId);
    ASSERT_TRUE(alice && bob);
    const std::string text(64 * 1024, 'm');
    for (int i = 0; i < 512 && harness->Server().IsOnline(aliceId); ++i) {
        CCmdPacket message("VUD_IM", "MESSAGE", bobId, aliceId);
        message.PutAttrib("msg", text);
        ASSERT_TRUE(bob->SendPacket(message)) << "the sender is never dropped";
    }
    EXPECT_TRUE(WaitUntil([&] { return !harness->Server().IsOnline(aliceId); }, 10000));
    bob->Drain(0);
    EXPECT_TRUE(Answers(*bob, bobId));
    EXPECT_TRUE(harness->LogContains("bytes of answers not read"));
    ExpectResidentGrowthBelow(48 * kMiB);
    ExpectPairStillServed();
}

TEST_F(HostileLoad, AUserWhoStopsReadingItsAnswersIsPausedThenClosed)
{
    CTestClock clock;
    Start();
    std::uint32_t aliceId = 0, bobId = 0;
    auto alice = SignIn("alice", &aliceId);
    auto bob = SignIn("bob", &bobId);
    ASSERT_TRUE(alice && bob);
    const std::string picture = GifBlock(std::string(1000 * 1000, 'p'));
    CCmdPacket upload("VUD_IM", "UPLOAD_PICTURE", bobId, bobId);
    upload.PutAttribDT(picture.data(), static_cast<std::uint32_t>(picture.size()));
    ASSERT_TRUE(bob->SendPacket(upload));
    ASSERT_TRUE(Answers(*bob, bobId));
    // Three hundred answers of a megabyte each, none of them read.
    for (int i = 0; i < 300; ++i) {
        CCmdPacket ask("VUD_IM", "GET_PICTURE", aliceId, aliceId);
        ask.PutAttribUL("userid", bobId);
        ASSERT_TRUE(alice->SendPacket(ask));
    }
    const std::uint64_t pause = harness->Server().Settings().writeQueuePauseBytes;
    // Until the system's buffers are full and nothing moves any more: the
    // reading stopped at the pause bound and stays stopped until the answers
    // are down to half of it.
    std::uint64_t queued = 0;
    auto since = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::uint64_t now = harness->Server().QueuedBytes(aliceId);
            if (now != queued) {
                queued = now;
                since = std::chrono::steady_clock::now();
            }
            return queued > pause / 2 && std::chrono::steady_clock::now() - since > std::chrono::milliseconds(300);
        },
        10000));
    ExpectResidentGrowthBelow(48 * kMiB);
    clock.Advance(harness->Server().Settings().writeStallMs - 1000);
    EXPECT_FALSE(WaitUntil([&] { return !harness->Server().IsOnline(aliceId); }, 400)) << "paused, not yet closed";
    EXPECT_LE(harness->Server().QueuedBytes(aliceId), harness->Server().Settings().writeQueueCloseBytes);
    clock.Advance(2000);
    EXPECT_TRUE(WaitUntil([&] { return !harness->Server().IsOnline(aliceId); }));
    EXPECT_TRUE(harness->LogContains("answers not read in time"));
    EXPECT_TRUE(Answers(*bob, bobId));
    ExpectPairStillServed();
}

TEST_F(HostileLoad, IdleConnectionsGiveTheirDescriptorsBack)
{
    constexpr int kIdle = 1000;
    if (!CStandinHarness::RaiseOpenFileLimit(2 * kIdle + 100))
        GTEST_SKIP() << "the hard limit of open files is below " << 2 * kIdle + 100;
    CTestClock clock;
    Start();
    std::vector<std::unique_ptr<CRawClient>> idle;
    for (int i = 0; i < kIdle; ++i) {
        auto client = std::make_unique<CRawClient>();
        std::string version;
        ASSERT_TRUE(OpenCommandConnection(*client, harness->CommandPort(), version)) << i;
        idle.push_back(std::move(client));
    }
    ASSERT_TRUE(WaitUntil([&] { return harness->Server().ConnectionCount() == std::size_t(kIdle); }));
    ExpectResidentGrowthBelow(32 * kMiB);
    clock.Advance(harness->Server().Settings().loginTimeoutMs - 1000);
    EXPECT_FALSE(WaitUntil([&] { return harness->Server().ConnectionCount() < std::size_t(kIdle); }, 400));
    clock.Advance(2000);
    EXPECT_TRUE(WaitUntil([&] { return harness->Server().ConnectionCount() == 0; }, 10000));
    for (auto& client : idle)
        ASSERT_TRUE(client->WaitForClose(1000));
    ExpectPairStillServed();
}

TEST_F(HostileLoad, SilentSignedInUsersStayUnlessAnIdleLimitIsSet)
{
    for (std::uint32_t idleMs : {0u, 600000u}) {
        SCOPED_TRACE("idle limit " + std::to_string(idleMs));
        CTestClock clock;
        CStandinSettings settings = CStandinHarness::TestSettings();
        settings.idleTimeoutMs = idleMs;
        Start(settings);
        std::uint32_t aliceId = 0, bobId = 0;
        auto alice = SignIn("alice", &aliceId);  // says nothing
        auto bob = SignIn("bob", &bobId);        // asks something every minute
        ASSERT_TRUE(alice && bob);
        for (int minute = 0; minute < 11; ++minute) {
            clock.Advance(60000);
            ASSERT_TRUE(Answers(*bob, bobId));
        }
        EXPECT_EQ(WaitUntil([&] { return !harness->Server().IsOnline(aliceId); }, 500), idleMs != 0);
        EXPECT_TRUE(harness->Server().IsOnline(bobId));
        harness.reset();
    }
}

TEST_F(HostileLoad, GuessedPasswordsNeitherStallOthersNorGetChecksAtOnce)
{
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.hashIterations = 100000;  // the default cost: about 50 ms a hash
    settings.loginDelayMs = 2000;
    Start(settings);
    std::uint32_t carolId = 0;
    auto carol = SignIn("carol", &carolId);
    ASSERT_TRUE(carol);
    std::vector<std::unique_ptr<CRawClient>> guesses;
    for (int i = 0; i < 30; ++i) {
        auto guess = std::make_unique<CRawClient>();
        std::string version;
        ASSERT_TRUE(OpenCommandConnection(*guess, harness->CommandPort(), version));
        ASSERT_TRUE(guess->SendPacket(MakeLogin("alice", "guess-" + std::to_string(i), "demo")));
        guesses.push_back(std::move(guess));
    }
    // The I/O thread is free while the hashes are computed.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(Answers(*carol, carolId));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    // The account's free failures are checked at once, the next one only
    // after the first delay.
    std::vector<bool> done(guesses.size());
    int answered = 0;
    auto poll = [&] {
        for (std::size_t i = 0; i < guesses.size(); ++i)
            if (!done[i])
                if (auto answer = guesses[i]->WaitFor("VUD_IM", "LOGIN", 0)) {
                    EXPECT_EQ(answer->GetAttribUS("ret"), 4);
                    done[i] = true;
                    ++answered;
                }
        return answered;
    };
    const int free = int(settings.loginFailuresPerAccount);
    EXPECT_TRUE(WaitUntil([&] { return poll() >= free; }));
    EXPECT_FALSE(WaitUntil([&] { return poll() > free; }, 500));
    EXPECT_TRUE(WaitUntil([&] { return poll() > free; }, 5000));
    // Another account from the same address is not held back by them.
    const auto started = std::chrono::steady_clock::now();
    auto bob = SignIn("bob");
    ASSERT_TRUE(bob);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ExpectPairStillServed();
}

// A guesser at one address fails carol's password a hundred times. Its own
// attempts wait, whatever they name; alice at another address signs in at
// once, and so does carol at her own with her password.
TEST_F(HostileLoad, AHundredFailedLoginsHoldBackOnlyTheirAddress)
{
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.loginDelayMs = 1000;
    settings.loginDelayMaxMs = 15000;
    Start(settings);
    const std::string guesser = "127.0.0.99";
    const CDemoAccount carol = CStandinHarness::Demo("carol");
    std::vector<std::unique_ptr<CRawClient>> guesses;
    for (int i = 0; i < 100; ++i) {
        auto guess = std::make_unique<CRawClient>();
        std::string version;
        ASSERT_TRUE(OpenCommandConnection(*guess, harness->CommandPort(), version, 5000, guesser));
        ASSERT_TRUE(guess->SendPacket(MakeLogin("carol", "guess-" + std::to_string(i), "demo")));
        guesses.push_back(std::move(guess));
    }
    // The free failures are answered (and counted) before the others wait.
    int answered = 0;
    std::vector<bool> done(guesses.size());
    EXPECT_TRUE(WaitUntil([&] {
        for (std::size_t i = 0; i < guesses.size(); ++i)
            if (!done[i] && guesses[i]->WaitFor("VUD_IM", "LOGIN", 0)) {
                done[i] = true;
                ++answered;
            }
        return answered >= int(settings.loginFailuresPerAccount);
    }));
    for (const std::string& user : {std::string("alice"), std::string("carol")}) {
        SCOPED_TRACE(user);
        const auto started = std::chrono::steady_clock::now();
        auto client = harness->SignIn(user, CStandinHarness::Demo(user).password, nullptr, 5000,
                                      CStandinHarness::UserAddress(user));
        ASSERT_TRUE(client);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    // At the guesser's address even the right password waits.
    CRawClient late;
    std::string version;
    ASSERT_TRUE(OpenCommandConnection(late, harness->CommandPort(), version, 5000, guesser));
    ASSERT_TRUE(late.SendPacket(MakeLogin("carol", carol.password, "demo")));
    EXPECT_FALSE(late.WaitFor("VUD_IM", "LOGIN", 1000));
    ExpectPairStillServed();
}

// Registrations per address and hour: past the limit an address is refused
// with "limit", another address is not; a limit of 0 counts nothing.
TEST_F(HostileLoad, RegistrationsAreLimitedPerAddress)
{
    for (std::uint32_t limit : {3u, 0u}) {
        SCOPED_TRACE(limit);
        CStandinSettings settings = CStandinHarness::TestSettings();
        settings.registrationsPerAddress = limit;
        Start(settings);
        const auto registerFrom = [&](const std::string& source, const std::string& name) {
            CRawClient client;
            std::string version;
            EXPECT_TRUE(OpenCommandConnection(client, harness->CommandPort(), version, 5000, source));
            CCmdPacket reg("VUD_IM", "REG", 0, 0);
            reg.PutAttrib("username", name);
            reg.PutAttrib("password", "pw-12345");
            reg.PutAttrib("domain", "demo");
            EXPECT_TRUE(client.SendPacket(reg));
            auto answer = client.WaitFor("VUD_IM", "REG");
            return answer ? answer->GetAttrib("ret") : std::string("no answer");
        };
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(registerFrom("127.0.0.41", "many-" + std::to_string(i)),
                      limit == 0 || i < int(limit) ? "ok" : "limit")
                << i;
        EXPECT_EQ(registerFrom("127.0.0.42", "other"), "ok");
        harness.reset();
    }
}

TEST_F(HostileLoad, OversizedFieldsAreRefused)
{
    CStandinSettings settings = CStandinHarness::TestSettings();
    settings.leaveWordQuotaBytes = 64 * 1024;
    Start(settings);
    std::uint32_t aliceId = 0;
    auto alice = SignIn("alice", &aliceId);
    ASSERT_TRUE(alice);
    // Each row: a request carrying one text, and the answer it gets when
    // the text is kept; at the limit it is, one byte over it is not.
    struct Row {
        const char* vud;
        const char* cmd;
        const char* attribute;
        std::size_t limit;
        const char* answer;
    };
    for (const Row& row : {Row{"VUD_IM", "SET_THEME", "theme", 256, "SET_THEME"},
                           Row{"VUD_IM", "ADD_GROUP", "groupname", 64, "GROUP_ITEM"},
                           Row{"VUD_GROUP", "ADD_GROUP", "groupname", 64, "GROUP_ITEM"},
                           Row{"VUD_GROUP", "ADD_GROUP", "groupbulletin", 1024, "GROUP_ITEM"}}) {
        for (std::size_t length : {row.limit, row.limit + 1}) {
            SCOPED_TRACE(std::string(row.cmd) + " " + row.attribute + " of " + std::to_string(length));
            CCmdPacket p(row.vud, row.cmd, aliceId, aliceId);
            p.PutAttrib("groupname", "g");
            p.PutAttrib(row.attribute, std::string(length, 'a'));
            ASSERT_TRUE(alice->SendPacket(p));
            EXPECT_EQ(alice->WaitFor(row.vud, row.answer, 300).has_value(), length == row.limit);
        }
    }
    // Registration is open before login: every profile field has its length.
    for (const auto& [attribute, limit] : std::vector<std::pair<const char*, std::size_t>>{
             {"nickname", 64}, {"email", 128}, {"streetaddr", 256}, {"mobile", 32}, {"gender", 16}}) {
        for (std::size_t length : {limit, limit + 1}) {
            CRawClient client;
            std::string version;
            ASSERT_TRUE(OpenCommandConnection(client, harness->CommandPort(), version));
            CCmdPacket reg("VUD_IM", "REG", 0, 0);
            reg.PutAttrib("username", std::string("new-") + attribute + std::to_string(length));
            reg.PutAttrib("password", "pw-12345");
            reg.PutAttrib("domain", "demo");
            reg.PutAttrib(attribute, std::string(length, 'r'));
            ASSERT_TRUE(client.SendPacket(reg));
            auto answer = client.WaitFor("VUD_IM", "REG");
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->GetAttrib("ret"), length == limit ? "ok" : "invalid") << attribute << " " << length;
        }
    }
    // Offline messages: a quota of bytes per receiver.
    const std::uint32_t daveId = CStandinHarness::Demo("dave").uid;
    for (int i = 0; i < 3; ++i) {
        CCmdPacket message("VUD_IM", "MESSAGE", aliceId, daveId);
        message.PutAttrib("msg", std::string(30 * 1024, char('a' + i)));
        ASSERT_TRUE(alice->SendPacket(message));
    }
    ASSERT_TRUE(Answers(*alice, aliceId));
    auto dave = SignIn("dave");
    ASSERT_TRUE(dave);
    int kept = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(dave->SendPacket(CCmdPacket("VUD_IM", "FETCH_LEAVEWORD", daveId, daveId)));
        if (auto word = dave->WaitFor("VUD_IM", "FETCH_LEAVEWORD", 300)) {
            EXPECT_EQ(word->GetAttrib("msg"), std::string(30 * 1024, char('a' + kept)));
            ++kept;
        }
    }
    EXPECT_EQ(kept, 2) << "the third message is over the receiver's quota";
    ExpectResidentGrowthBelow(16 * kMiB);
    ExpectPairStillServed();
}

}  // namespace
