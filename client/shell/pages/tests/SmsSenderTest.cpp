/*
 * Runs CSmsSender against a table of gateway callbacks whose answers are scripted, then checks the
 * field it returns, the message shown to the owner and the calls the gateway received. The script
 * and the call log are static, so they outlive a test; a test that uses the scripted table calls
 * Reset before it sends. The remaining tests call the placeholder gateway itself and check which
 * base address is taken from the settings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeOwner.h"
#include "base/TextConv.h"
#include "shell/SmsSender.h"
#include "sms/Textgate.h"

namespace {

// A gateway whose answers a test scripts; it records what was asked.
struct ScriptedGateway {
    // The lambdas in Table capture nothing, so whatever they read or record has to be static.
    static inline bool openFails = false;
    static inline int sendResult = 1;
    static inline std::string errorText;
    static inline std::vector<std::string> calls;
    // Sessions opened and not yet closed; its address also serves as the session handle.
    static inline int open = 0;

    // Also turns openFails off, so a test that wants a refused open sets the flag after this call.
    static void Reset(int result, const std::string& error = "")
    {
        openFails = false;
        sendResult = result;
        errorText = error;
        calls.clear();
        open = 0;
    }
    // The entries are positional: open, close, send, error text.
    static tagSmsGateway Table()
    {
        return {
            [](const char* url, const char* user, const char* password) -> void* {
                // The brackets make an empty password visible in the log, as "[]".
                calls.push_back(std::string("open ") + url + " " + user + " [" + password + "]");
                if (openFails)
                    return nullptr;
                ++open;
                // Any non-null pointer will do as a handle, since the other callbacks ignore it.
                return &open;
            },
            [](void*) {
                calls.push_back("close");
                --open;
                return 0;
            },
            [](void*, const char* mobile, const char* text, int flags) {
                calls.push_back(std::string("send ") + mobile + " " + text + " " + std::to_string(flags));
                return sendResult;
            },
            [](void*) { return errorText.c_str(); },
        };
    }
};

// Input that passes the field checks: user, password, mobile number and text are all filled.
tagSmsFields Typed()
{
    return {L"gwuser", L"gwpass", L"13800000000", L"你好"};
}

struct CheckCase {
    const char* name;
    tagSmsFields fields;
    SMS_FIELD field;
    const wchar_t* message;
};

// UserFirst leaves all the fields empty and expects the user message, which pins the user name as
// the first check. The other rows empty one field each.
const CheckCase kChecks[] = {
    {"NoUser", {L"", L"p", L"138", L"t"}, SMS_FIELD::USER, L"请输入用户名"},
    {"NoMobile", {L"u", L"p", L"", L"t"}, SMS_FIELD::MOBILE, L"请输入要发送的手机号"},
    {"NoText", {L"u", L"p", L"138", L""}, SMS_FIELD::TEXT, L"请输入短信内容"},
    {"UserFirst", {L"", L"", L"", L""}, SMS_FIELD::USER, L"请输入用户名"},
};

class SmsChecks : public ::testing::TestWithParam<CheckCase> {};

TEST_P(SmsChecks, MissingInputNeverReachesTheGateway)
{
    ScriptedGateway::Reset(1);
    FakeOwner owner;
    CSmsSender sender(owner, ScriptedGateway::Table(), L"http://gw.example/cgi/");
    EXPECT_EQ(sender.Send(GetParam().fields), GetParam().field);
    EXPECT_EQ(owner.LastMessage(), GetParam().message);
    EXPECT_EQ(owner.messages.back().caption, L"提示");
    // Even an attempt to open a session would have left an entry here.
    EXPECT_TRUE(ScriptedGateway::calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, SmsChecks, ::testing::ValuesIn(kChecks),
                         [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

struct SendCase {
    const char* name;
    int result;
    const char* errorText;  // ANSI
    const wchar_t* shown;
    bool sent;
};

// A positive result counts as success, so 3 gives the same message as 1. Zero and negative results
// are failures, and the gateway's own error text is what the user reads.
const SendCase kSends[] = {
    {"Sent", 1, "", L"短信发送成功", true},
    {"SentMany", 3, "", L"短信发送成功", true},
    {"ZeroIsFailure", 0, "0: 余额不足", L"0: 余额不足", false},
    {"NetworkError", -3, "-3: 网络连接错误", L"-3: 网络连接错误", false},
};

class SmsSends : public ::testing::TestWithParam<SendCase> {};

TEST_P(SmsSends, OutcomeIsShownAndTheSessionClosed)
{
    // The error text is written here as UTF-8 and goes through wide characters into the encoding
    // of PW2A, which is also the encoding expected for the sent text below.
    ScriptedGateway::Reset(GetParam().result, PW2A(UTF82WCS(GetParam().errorText)));
    FakeOwner owner;
    CSmsSender sender(owner, ScriptedGateway::Table(), L"http://gw.example/cgi/");
    // The returned field reports input errors only: it is NONE even when the gateway refuses, and
    // LastSent tells the two outcomes apart.
    EXPECT_EQ(sender.Send(Typed()), SMS_FIELD::NONE);
    EXPECT_EQ(sender.LastSent(), GetParam().sent);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].text, GetParam().shown);
    EXPECT_EQ(ScriptedGateway::open, 0);
    // ASSERT rather than EXPECT, because the indexing below needs exactly these three calls.
    ASSERT_EQ(ScriptedGateway::calls.size(), 3u);
    EXPECT_EQ(ScriptedGateway::calls[0], "open http://gw.example/cgi/ gwuser [gwpass]");
    EXPECT_EQ(ScriptedGateway::calls[1], "send 13800000000 " + PW2A(L"你好") + " 0");
    EXPECT_EQ(ScriptedGateway::calls[2], "close");
}

INSTANTIATE_TEST_SUITE_P(Cases, SmsSends, ::testing::ValuesIn(kSends),
                         [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

// The password is not among the required fields; an empty one is passed on to the gateway as it
// is.
TEST(SmsSender, EmptyPasswordStillSends)
{
    ScriptedGateway::Reset(1);
    FakeOwner owner;
    CSmsSender sender(owner, ScriptedGateway::Table(), L"http://gw.example/cgi/");
    tagSmsFields f = Typed();
    f.password.clear();
    sender.Send(f);
    EXPECT_EQ(ScriptedGateway::calls[0], "open http://gw.example/cgi/ gwuser []");
    EXPECT_TRUE(sender.LastSent());
}

TEST(SmsSender, SessionThatCannotOpen)
{
    ScriptedGateway::Reset(1);
    ScriptedGateway::openFails = true;
    FakeOwner owner;
    CSmsSender sender(owner, ScriptedGateway::Table(), L"http://gw.example/cgi/");
    sender.Send(Typed());
    EXPECT_EQ(owner.LastMessage(), L"无法打开短信接口");
    // Only the open is logged: after a null handle neither send nor close may follow.
    EXPECT_EQ(ScriptedGateway::calls.size(), 1u);
}

TEST(SmsSender, PlaceholderGatewaySaysItIsNotAvailable)
{
    FakeOwner owner;
    CSmsSender sender(owner, TextgateGateway(), CSmsSender::kDefaultBaseUrl);
    sender.Send(Typed());
    EXPECT_FALSE(sender.LastSent());
    EXPECT_EQ(owner.LastMessage(), L"-4: 短信网关客户端不可用");
}

// Without a handle, send answers -1, the error text is an empty string and close still returns 0.
// With a handle, an empty number or an empty text gives -2 and its own message.
TEST(Textgate, PlaceholderAnswers)
{
    EXPECT_EQ(gxsmsSendEx(nullptr, "1", "t", 0), -1);
    EXPECT_STREQ(gxsmsGetErrorText(nullptr), "");
    EXPECT_EQ(gxsmsClose(nullptr), 0);
    GXSMS_HANDLE h = gxsmsOpen("http://x/cgi/", "u", "");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(gxsmsSendEx(h, "", "t", 0), -2);
    EXPECT_EQ(PA2W(gxsmsGetErrorText(h)), L"接收人手机号码不能为空");
    EXPECT_EQ(gxsmsSendEx(h, "138", "", 0), -2);
    EXPECT_EQ(PA2W(gxsmsGetErrorText(h)), L"发送内容不能为空");
    // Complete input must still not count as sent, and any result below 1 is a failure to the
    // sender.
    EXPECT_LT(gxsmsSendEx(h, "138", "t", 0), 1);
    EXPECT_EQ(gxsmsClose(h), 0);
}

// Each write replaces the same key. The https address ending in /cgi/ is taken; the one without
// that ending and the one with the file scheme both fall back to the default, as does a missing
// entry.
TEST(SmsSender, BaseUrlFromTheSettings)
{
    FakeOwner owner;
    EXPECT_EQ(CSmsSender::BaseUrlFrom(owner.settings), CSmsSender::kDefaultBaseUrl);
    owner.settings.Ini().WriteString(L"https://sms.example.org/gw/cgi/", L"SmsGateway", L"Url");
    EXPECT_EQ(CSmsSender::BaseUrlFrom(owner.settings), L"https://sms.example.org/gw/cgi/");
    owner.settings.Ini().WriteString(L"https://sms.example.org/gw/", L"SmsGateway", L"Url");
    EXPECT_EQ(CSmsSender::BaseUrlFrom(owner.settings), CSmsSender::kDefaultBaseUrl);
    owner.settings.Ini().WriteString(L"file:///etc/cgi/", L"SmsGateway", L"Url");
    EXPECT_EQ(CSmsSender::BaseUrlFrom(owner.settings), CSmsSender::kDefaultBaseUrl);
}

}  // namespace
