/*
 * Runs command lines through CTelvoraApp with fake surroundings and checks what is accepted, what
 * is stored and whether a running instance was asked. Each line gets a new application object,
 * because a rejected link may leave fields behind that would colour the next case. The chat, room
 * and broadcast forms are tested alone first, then together through HandleCommandLine.
 */
#include <gtest/gtest.h>

#include "AppFakes.h"
#include "shell/TelvoraApp.h"

namespace {

struct ChatCase {
    const wchar_t* line;
    bool accepted;
    // 0 for rejected lines: the id must stay unset, not hold a half-read value.
    std::uint32_t userId;
    const char* note;
};

TEST(CommandLine, ChatRequestWithoutRunningInstance)
{
    const ChatCase cases[] = {
        {L"cmd=msg/uid=1234/", true, 1234, "the plain form"},
        {L"qov.exe cmd=msg/x/uid=99/more", true, 99, "uid= may come later, text after the slash ignored"},
        {L"cmd=msg/uid=12ab/", true, 12, "leading digits"},
        {L"cmd=msg/uid=abc/", true, 0, "not a number: accepted, opens nothing useful"},
        {L"cmd=msg/uid=/", false, 0, "empty user id"},
        {L"cmd=msg/uid=1234", false, 0, "no closing slash"},
        {L"cmd=chat/uid=5/", false, 0, "the command is not msg"},
        {L"cmd=msguid=5/", false, 0, "the text before the first slash is not msg"},
        {L"cmd=msg", false, 0, "no slash after the command"},
        {L"CMD=msg/uid=5/", false, 0, "searches are case-sensitive"},
        {L"cmd=msg/UID=5/", false, 0, "uid= case-sensitive too"},
        {L"file.txt", false, 0, "a lone file name"},
    };
    for (const ChatCase& c : cases) {
        CFakeHost host;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_EQ(app.HandleMsgCommandLine(c.line), c.accepted) << c.note;
        EXPECT_EQ(app.GetHandoverUserId(), c.userId) << c.note;
        // The host is asked only once a complete user id has been found, so here the number of
        // requests follows acceptance exactly.
        EXPECT_EQ(host.chatHandOvers.size(), c.accepted ? 1u : 0u) << c.note << ": asked for a running instance";
    }
}

// With running set, HandOverChat returns true, the chat form returns false and InitInstance stops
// there. The id travels as the text "1234", while the numeric id of this process stays 0.
TEST(CommandLine, ChatRequestWithRunningInstanceIsHandedOver)
{
    CFakeHost host;
    host.running = true;
    CFakeLibraries libs;
    CTelvoraApp app(host, libs, L"/app/");
    EXPECT_FALSE(app.InitInstance(L"cmd=msg/uid=1234/"));
    EXPECT_EQ(host.chatHandOvers, (std::vector<std::wstring>{L"1234"}));
    EXPECT_EQ(app.GetHandoverUserId(), 0u);
    EXPECT_TRUE(libs.calls.empty()) << "the process ends before any set-up";
}

// The launch fields a room link fills. The defaults stand for untouched, so an empty brace pair
// expects that nothing was read.
struct VodozadFields {
    std::wstring domain;
    std::wstring account;
    std::wstring password;
    int vodozadId = 0;
    std::wstring vodozadPassword;
};

struct DomainCase {
    const wchar_t* line;
    bool accepted;
    VodozadFields expected;
    const char* note;
};

TEST(CommandLine, VodozadLink)
{
    const DomainCase cases[] = {
        {L"tavmeet://sdomain&dom&alice&pw&42&roompw", true, {L"dom", L"alice", L"pw", 42, L"roompw"}, "full"},
        {L"tavmeet://sdomain&dom&alice&pw&42&roompw/extra/x", true, {L"dom", L"alice", L"pw", 42, L"roompw"},
         "the room password ends at a slash"},
        {L"tavmeet://sdomain&dom&alice&pw&42&", true, {L"dom", L"alice", L"pw", 42, L""}, "empty room password"},
        {L"\"tavmeet://sdomain\"&d&a&p&x7&", true, {L"d", L"a", L"p", 0, L""},
         "the head must only contain the scheme; a non-number id reads 0"},
        {L"tavmeet://sdomain&dom&alice&pw&42", false, {L"dom", L"alice", L"pw", 0, L""},
         "ends after the id: rejected, fields read so far stay"},
        {L"tavmeet://sdomain&dom", false, {}, "one field only"},
        {L"tavmeet://sdomain", false, {}, "no field at all"},
        {L"tavmeet://scast&d&a&p&1&n&1", false, {}, "the broadcast link is not this form"},
    };
    for (const DomainCase& c : cases) {
        CFakeHost host;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_EQ(app.HandleDomainCommandLine(c.line), c.accepted) << c.note;
        const tagLAUNCH_PARAMS& p = app.GetLaunchParams();
        EXPECT_EQ(p.domain, c.expected.domain) << c.note;
        EXPECT_EQ(p.account, c.expected.account) << c.note;
        EXPECT_EQ(p.password, c.expected.password) << c.note;
        EXPECT_EQ(p.vodozadId, c.expected.vodozadId) << c.note;
        EXPECT_EQ(p.vodozadPassword, c.expected.vodozadPassword) << c.note;
        // The mode changes only for a complete link, even where some fields were filled.
        EXPECT_EQ(app.GetStartMode(), c.accepted ? START_VODOZAD : START_NORMAL) << c.note;
        EXPECT_TRUE(host.castHandOvers.empty() && host.chatHandOvers.empty()) << "never handed over";
    }
}

// The first block has no running instance and checks every field; the second has one and expects
// the numbers to be passed on and the start to stop. The last loop expects incomplete or foreign
// links to be refused without asking the host.
TEST(CommandLine, BroadcastLink)
{
    {
        CFakeHost host;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_TRUE(app.HandleCastCommandLine(L"tavmeet://scast&dom&bob&pw&77&新闻频道&2/tail"));
        const tagLAUNCH_PARAMS& p = app.GetLaunchParams();
        EXPECT_EQ(p.domain, L"dom");
        EXPECT_EQ(p.account, L"bob");
        EXPECT_EQ(p.password, L"pw");
        EXPECT_EQ(p.castId, 77);
        EXPECT_EQ(p.castName, "\xD0\xC2\xCE\xC5\xC6\xB5\xB5\xC0") << "the name in the ANSI code page (GBK)";
        EXPECT_EQ(p.castKind, 2);
        EXPECT_EQ(app.GetStartMode(), START_CAST);
        EXPECT_EQ(host.castHandOvers, (std::vector<std::pair<int, int>>{{77, 2}})) << "looked for a running one";
    }
    {
        CFakeHost host;
        host.running = true;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_FALSE(app.InitInstance(L"tavmeet://scast&dom&bob&pw&5&live&1"));
        EXPECT_EQ(host.castHandOvers, (std::vector<std::pair<int, int>>{{5, 1}}));
    }
    // In the first line "name" lacks its closing "&", so parsing stops after the id 77 and there
    // is no kind to hand over.
    const wchar_t* rejected[] = {
        L"tavmeet://scast&dom&bob&pw&77&name",  // no kind field
        L"tavmeet://scast&dom&bob&pw",
        L"tavmeet://scast",
        L"tavmeet://sdomain&d&a&p&1&x",
    };
    for (const wchar_t* line : rejected) {
        CFakeHost host;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_FALSE(app.HandleCastCommandLine(line)) << kvpath::Utf8FromWide(line);
        EXPECT_TRUE(host.castHandOvers.empty());
    }
}

// Goes through HandleCommandLine instead of a single form, so each line also passes the forms
// tried before its own. An empty line is a normal start, while a lone file name or a chat request
// without an id ends the program with the mode unchanged.
TEST(CommandLine, FormsAreTriedInOrderAndUnknownLinesEndTheProgram)
{
    const struct {
        const wchar_t* line;
        bool goesOn;
        int mode;
    } cases[] = {
        {L"", true, START_NORMAL},
        {L"a-lone-file.txt", false, START_NORMAL},
        {L"cmd=msg/uid=/", false, START_NORMAL},
        {L"tavmeet://sdomain&d&a&p&3&r", true, START_VODOZAD},
        {L"tavmeet://scast&d&a&p&3&n&1", true, START_CAST},
    };
    for (const auto& c : cases) {
        CFakeHost host;
        CFakeLibraries libs;
        CTelvoraApp app(host, libs, L"/app/");
        EXPECT_EQ(app.HandleCommandLine(c.line), c.goesOn) << kvpath::Utf8FromWide(c.line);
        EXPECT_EQ(app.GetStartMode(), c.mode);
        // "&a&p" is how account and password stand in both links of the table, so a log line
        // quoting the link would be caught.
        for (const std::wstring& line : host.logs)
            EXPECT_EQ(line.find(L"&a&p"), std::wstring::npos) << "account and password are never logged";
    }
}

}  // namespace
