// The login panel's checks and the session host's texts, without a display.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "TempFolder.h"
#include "shell/LoginRules.h"
#include "ini/ReplyFiles.h"

namespace {

// One set of typed fields with the verdict expected for it; note is printed when the row fails.
struct LoginCase {
    const wchar_t* account;
    const wchar_t* password;
    const wchar_t* domain;
    LOGIN_FIELD field;
    const wchar_t* message;
    const char* note;
};

// The rows also fix the order of the checks. With all the fields empty the account is reported,
// and "a/b" with an empty password reports the password, so the forbidden characters are looked at
// only after both fields are known to be filled.
const LoginCase kLoginCases[] = {
    {L"alice", L"pw", L"demo", LOGIN_FIELD::NONE, L"", "well formed"},
    {L"  alice\t", L"pw", L"demo", LOGIN_FIELD::NONE, L"", "blanks around the account are trimmed"},
    {L"al ice", L"pw", L"demo", LOGIN_FIELD::NONE, L"", "a blank inside the account is kept"},
    {L"", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号不能为空", "empty account"},
    {L"   ", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号不能为空", "blank account"},
    {L"alice", L"", L"demo", LOGIN_FIELD::PASSWORD, L"密码不能为空", "empty password"},
    {L"alice", L"  \t ", L"demo", LOGIN_FIELD::PASSWORD, L"密码不能为空", "blank password"},
    {L"", L"", L"", LOGIN_FIELD::ACCOUNT, L"帐号不能为空", "the account is checked first"},
    {L"a/b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "slash"},
    {L"a\\b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "backslash"},
    {L"a:b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "colon"},
    {L"a*b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "asterisk"},
    {L"a?b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "question mark"},
    {L"a\"b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "double quote"},
    {L"a<b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "less-than"},
    {L"a>b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "greater-than"},
    {L"a|b", L"pw", L"demo", LOGIN_FIELD::ACCOUNT, L"帐号包含非法字符", "vertical bar"},
    {L"a/b", L"", L"demo", LOGIN_FIELD::PASSWORD, L"密码不能为空", "the password before the characters"},
    {L"alice", L"pw", L"", LOGIN_FIELD::DOMAIN, L"地址不能为空", "empty domain"},
    {L"alice", L"pw", L" ", LOGIN_FIELD::DOMAIN, L"地址不能为空", "blank domain"},
    {L"艾丽丝", L"密码", L"演示", LOGIN_FIELD::NONE, L"", "Chinese text"},
};

TEST(LoginRules, FieldChecksInTheirOrder)
{
    // EXPECT lets the loop go on after a failure, so one run shows all the failing rows.
    for (const LoginCase& c : kLoginCases) {
        const CLoginCheck got = CheckLoginFields(c.account, c.password, c.domain);
        EXPECT_EQ(got.field, c.field) << c.note;
        EXPECT_EQ(got.message, c.message) << c.note;
    }
}

// Blanks between other characters stay; a text of blanks only and an empty text both come out
// empty.
TEST(LoginRules, TrimmingKeepsTheInside)
{
    EXPECT_EQ(TrimBlanks(L"  a b\t\r\n"), L"a b");
    EXPECT_EQ(TrimBlanks(L"   "), L"");
    EXPECT_EQ(TrimBlanks(L""), L"");
}

struct PortCase {
    int type;
    const wchar_t* host;
    int port;
    bool ok;
    const char* note;
};

// The limits are tested from both sides: 1 and 65535 pass, while 0, 65536 and -1 fail. The rows
// for types 0 and 3 carry an empty address and port 0, which shows that neither is looked at for
// them.
const PortCase kProxyCases[] = {
    {0, L"", 0, true, "no proxy needs nothing"},
    {3, L"", 0, true, "HTTP tunnel needs nothing"},
    {1, L"proxy", 8080, true, "HTTP with address and port"},
    {2, L"proxy", 1080, true, "SOCKS5 with address and port"},
    {1, L"proxy", 65535, true, "the highest port is a port"},
    {2, L"proxy", 1, true, "the lowest port"},
    {1, L"proxy", 0, false, "port 0"},
    {1, L"proxy", 65536, false, "above the highest port"},
    {2, L"proxy", -1, false, "negative port"},
    {1, L"", 8080, false, "HTTP without an address"},
    {2, L"  ", 1080, false, "SOCKS5 with a blank address"},
};

TEST(LoginRules, ProxyFieldsAcceptEveryPort)
{
    for (const PortCase& c : kProxyCases)
        EXPECT_EQ(CheckProxyFields(c.type, c.host, c.port), c.ok) << c.note;
}

// There is no type here that would excuse a field, so address and port are both needed. Port 26500
// is in range, so that row can fail only because of the empty address.
TEST(LoginRules, ServerFieldsOfTheConnectionTest)
{
    EXPECT_TRUE(CheckServerFields(L"127.0.0.1", 65535));
    EXPECT_TRUE(CheckServerFields(L"server", 1));
    EXPECT_FALSE(CheckServerFields(L"", 26500));
    EXPECT_FALSE(CheckServerFields(L"server", 0));
    EXPECT_FALSE(CheckServerFields(L"server", 65536));
}

// Codes 0, 7 and 12 lie outside the defined 1 to 6 and must give an empty text, which means that
// no notice is shown.
TEST(SessionTexts, EachRefusalCodeHasItsText)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {1, L"由于未知原因，无法登陆系统"},
        {2, L"数据库出错，登陆失败"},
        {3, L"登陆的用户帐号不存在"},
        {4, L"密码错误"},
        {5, L"该用户帐号已经登陆"},
        {6, L"用户所属地址不存在"},
        {0, L""},
        {7, L""},
        {12, L""},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(LoginRefusalText(code), text) << code;
}

TEST(SessionTexts, RegistrationRefusals)
{
    EXPECT_EQ(RegisterRefusalText("domain"), L"所属域不存在，帐号注册失败");
    EXPECT_EQ(RegisterRefusalText("exist"), L"注册帐号已经被占用");
    // Neither "database" nor an empty answer has a text of its own; both get the general one.
    EXPECT_EQ(RegisterRefusalText("database"), L"帐号注册失败");
    EXPECT_EQ(RegisterRefusalText(""), L"帐号注册失败");
}

// 0 to 4 carry the arrow; 5, 7 and 255 stand for unlisted values and must read as offline without
// it.
TEST(SessionTexts, PresenceOfTheOwnUser)
{
    const std::pair<int, const wchar_t*> cases[] = {
        {0, L"离线↓"}, {1, L"在线↓"}, {2, L"忙碌↓"}, {3, L"离开↓"},
        {4, L"隐身↓"}, {5, L"离线"},  {7, L"离线"},  {255, L"离线"},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(PresenceText(status), text) << status;
}

TEST(SessionTexts, CountDownAndUnknownUser)
{
    EXPECT_EQ(ReconnectCountText(4), L"距离下次登陆还剩余4秒");
    // Zero seconds has no special wording; the number is simply put into the line.
    EXPECT_EQ(ReconnectCountText(0), L"距离下次登陆还剩余0秒");
    EXPECT_EQ(UnknownUserName(1234), L"用户号:1234");
}

// EnsureReplyFile creates the file only when it is missing. The first call must write the defaults
// so that they read back equal; the second finds a file with a single reply and must succeed
// without touching it.
TEST(ReplyFiles, DefaultsAreWrittenOnceInUtf16WithAMark)
{
    CTempFolder tmp;
    const std::wstring quick = std::wstring(tmp.Path().begin(), tmp.Path().end()) + L"/" + kQuickReplyFile;
    ASSERT_TRUE(EnsureReplyFile(quick, L"QuikReply", DefaultQuickReplies()));
    EXPECT_EQ(ReadReplyFile(quick, L"QuikReply"), DefaultQuickReplies());
    // Opened by its literal name, so the test also fixes the value of kQuickReplyFile.
    std::ifstream in(tmp / "tqa_quik_reply.xml", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Stops the test before the four bytes below are indexed in a shorter file.
    ASSERT_GE(bytes.size(), 4u);
    // FF FE is the UTF-16 byte order mark for low byte first, and '<' followed by a zero byte
    // confirms that order.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xFE);
    EXPECT_EQ(bytes[2], '<');
    EXPECT_EQ(bytes[3], '\0');

    // An existing file keeps what the user made of it.
    ASSERT_TRUE(WriteReplyFile(quick, L"QuikReply", {L"好的"}));
    ASSERT_TRUE(EnsureReplyFile(quick, L"QuikReply", DefaultQuickReplies()));
    EXPECT_EQ(ReadReplyFile(quick, L"QuikReply"), std::vector<std::wstring>{L"好的"});
}

// A missing file and malformed XML both read as an empty list, so a caller cannot tell them apart
// by the result.
TEST(ReplyFiles, AMissingOrBrokenFileHasNoReplies)
{
    CTempFolder tmp;
    const std::wstring path = std::wstring(tmp.Path().begin(), tmp.Path().end()) + L"/" + kAutoReplyFile;
    EXPECT_TRUE(ReadReplyFile(path, L"AutoReply").empty());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // it is read. The word inside the unclosed element must not come back as a reply.
    std::ofstream(tmp / "tqa_auto_reply.xml") << "<Log><AutoReply>unterminated";
    EXPECT_TRUE(ReadReplyFile(path, L"AutoReply").empty());
}

}  // namespace
