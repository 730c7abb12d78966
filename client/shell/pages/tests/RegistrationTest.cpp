#include <gtest/gtest.h>

#include <memory>

#include "FakeOwner.h"
#include "RecordingNotify.h"
#include "base/HeadlessLoop.h"
#include "base/TestClock.h"
#include "base/TextConv.h"
#include "shell/RegistrationForm.h"
#include "standin/StandinHarness.h"

namespace {

// A baseline that passes all checks, so each case changes only what it is about.
tagRegFields Filled()
{
    tagRegFields f;
    f.account = L"newuser";
    f.password = L"pw-1";
    f.confirm = L"pw-1";
    return f;
}

// One change to the valid fields and the field expected to be refused. A plain function pointer is
// enough because the lambdas in the table capture nothing. The message is compared only when a
// field is refused.
struct RegCase {
    const char* name;
    void (*change)(tagRegFields&);
    REG_FIELD field;
    const wchar_t* message;
};

const RegCase kRegCases[] = {
    {"Good", [](tagRegFields&) {}, REG_FIELD::NONE, L""},
    {"EmptyAccount", [](tagRegFields& f) { f.account.clear(); }, REG_FIELD::ACCOUNT, L"帐号不能为空"},
    {"BlankAccount", [](tagRegFields& f) { f.account = L" \t "; }, REG_FIELD::ACCOUNT, L"帐号不能为空"},
    {"InnerBlank", [](tagRegFields& f) { f.account = L"new user"; }, REG_FIELD::NONE, L""},
    {"Slash", [](tagRegFields& f) { f.account = L"a/b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Backslash", [](tagRegFields& f) { f.account = L"a\\b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Colon", [](tagRegFields& f) { f.account = L"a:b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Star", [](tagRegFields& f) { f.account = L"a*"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Question", [](tagRegFields& f) { f.account = L"?a"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Quote", [](tagRegFields& f) { f.account = L"a\"b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Less", [](tagRegFields& f) { f.account = L"a<b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Greater", [](tagRegFields& f) { f.account = L"a>b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"Bar", [](tagRegFields& f) { f.account = L"a|b"; }, REG_FIELD::ACCOUNT, L"帐号包含非法字符"},
    {"EmptyPassword",
     [](tagRegFields& f) {
         // Both entries are empty once trimmed, so they agree with each other and the refusal can
         // only come from the check for an empty password.
         f.password = L"  ";
         f.confirm = L"";
     },
     REG_FIELD::PASSWORD, L"密码不能为空"},
    {"CaseDiffers", [](tagRegFields& f) { f.confirm = L"PW-1"; }, REG_FIELD::CONFIRM, L"两次输入的密码不一致，请重新输入"},
    {"TrailingBlankTrimmedBoth",
     [](tagRegFields& f) {
         // Blanks are trimmed from both sides before the comparison: "pw-1 " and " pw-1" both
         // become "pw-1".
         f.password = L"pw-1 ";
         f.confirm = L" pw-1";
     },
     REG_FIELD::NONE, L""},
};

class RegChecks : public ::testing::TestWithParam<RegCase> {};

TEST_P(RegChecks, RefusalAndFocus)
{
    FakeOwner owner;
    CRegistrationForm form(owner);
    tagRegFields f = Filled();
    GetParam().change(f);
    EXPECT_EQ(form.Submit(f), GetParam().field);
    if (GetParam().field == REG_FIELD::NONE) {
        EXPECT_TRUE(owner.messages.empty());
        ASSERT_EQ(owner.registrations.size(), 1u);
    } else {
        // Exactly one message: checking stops at the first refused field, and nothing reaches the
        // owner's registrations.
        ASSERT_EQ(owner.messages.size(), 1u);
        EXPECT_EQ(owner.messages[0].text, GetParam().message);
        EXPECT_EQ(owner.messages[0].caption, L"提示");
        EXPECT_TRUE(owner.registrations.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RegChecks, ::testing::ValuesIn(kRegCases),
                         [](const ::testing::TestParamInfo<RegCase>& i) { return std::string(i.param.name); });

TEST(RegRecord, FieldsGoToTheirAttributes)
{
    tagRegFields f = Filled();
    f.account = L"  张三 ";
    f.password = L"pw-1 ";
    f.nickname = L" 张三丰 ";
    f.gender = L"男";
    f.birthday = L"1990-01-02";
    f.province = L"北京";
    f.job = L"公司";
    f.title = L"工程师";
    f.email = L"a@b.c";
    f.streetaddr = L"长安街1号";
    f.postalcode = L"100000";
    f.mobile = L"13800000000";
    f.telephone = L"010-1234";
    const CRegCheck c = CheckRegFields(f);
    ASSERT_EQ(c.field, REG_FIELD::NONE);
    const tagUserInfo& r = c.record;
    // Account and password are trimmed, unlike the profile fields: "  张三 " is stored without its
    // blanks.
    EXPECT_EQ(r.username, PW2A(L"张三"));
    EXPECT_EQ(r.password, "pw-1");
    // Profile fields as typed, untrimmed.
    EXPECT_EQ(r.nickname, PW2A(L" 张三丰 "));
    EXPECT_EQ(r.gender, PW2A(L"男"));
    EXPECT_EQ(r.birthday, "1990-01-02");
    EXPECT_EQ(r.province, PW2A(L"北京"));
    EXPECT_EQ(r.job, PW2A(L"公司"));
    EXPECT_EQ(r.title, PW2A(L"工程师"));
    EXPECT_EQ(r.email, "a@b.c");
    EXPECT_EQ(r.streetaddr, PW2A(L"长安街1号"));
    EXPECT_EQ(r.postalcode, "100000");
    EXPECT_EQ(r.mobile, "13800000000");
    EXPECT_EQ(r.telephone, "010-1234");
    EXPECT_EQ(r.userid, 0u);
    EXPECT_TRUE(r.domain.empty());
}

TEST(RegRecord, OptionalFieldsStayEmpty)
{
    const CRegCheck c = CheckRegFields(Filled());
    ASSERT_EQ(c.field, REG_FIELD::NONE);
    for (const std::string* s : {&c.record.nickname, &c.record.email, &c.record.mobile, &c.record.telephone,
                                 &c.record.streetaddr, &c.record.postalcode, &c.record.gender})
        EXPECT_TRUE(s->empty());
}

// The whole road against the stand-in servers: the record the dialog makes,
// completed as the main window completes it, sent by the server client.
class RegistrationStandin : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentThreadLoop(&loop);
        // A fatal failure here skips the test body, but TearDown still runs, with client still
        // null.
        ASSERT_TRUE(harness.Start()) << harness.LastError();
    }
    void TearDown() override
    {
        // The client is released while the loop, the server and notify still exist. It is null if
        // Register returned before creating it.
        if (client)
            client->Release();
        client = nullptr;
        SetCurrentThreadLoop(nullptr);
        harness.Stop();
    }

    // Returns the server's answer word, or a short text naming the stage that failed. None of
    // those texts equals an expected answer, so a broken stage shows up in the caller's
    // comparison. Call it once per test: a second call would overwrite the client pointer, and the
    // waits expect a count of exactly one.
    std::string Register(const tagRegFields& fields, const std::wstring& domain)
    {
        FakeOwner owner;
        CRegistrationForm form(owner);
        if (form.Submit(fields) != REG_FIELD::NONE || owner.registrations.size() != 1)
            return "refused by the dialog";
        // A copy, because the record is completed below while the owner keeps what the form
        // submitted.
        tagUserInfo record = owner.registrations[0];
        CompleteRegistrationRecord(record, domain, harness.VersionText());
        // Kept in the fixture rather than in a local, so TearDown releases it whichever return is
        // taken.
        client = CreateKVClient(notify);
        if (!client->Connect("127.0.0.1", harness.NodePort(), 0, "", 0, "", ""))
            return "no connect";
        if (!loop.RunUntil([&] { return notify.Count("OnConnected") == 1; }, 5000))
            return "not connected";
        client->Register(record);
        if (!loop.RunUntil([&] { return notify.Count("OnRegister") == 1; }, 5000))
            return "no answer";
        // Recorded calls are texts such as "OnRegister(ok)". The prefix has 11 characters and the
        // closing bracket one more, so a text of 14 characters gives substr(11, 2), which is "ok".
        for (const std::string& t : notify.Texts())
            if (t.rfind("OnRegister(", 0) == 0)
                return t.substr(11, t.size() - 12);
        return "?";
    }

    // Members are destroyed in reverse order, so the clock outlives the loop and the loop outlives
    // the harness.
    CTestClock clock;
    CHeadlessLoop loop;
    CStandinHarness harness;
    RecordingNotify notify;
    IKVMTC2S* client = nullptr;
};

struct AnswerCase {
    const char* name;
    const wchar_t* account;
    const wchar_t* domain;
    const char* answer;
    const wchar_t* text;
};

class RegistrationAnswers : public RegistrationStandin, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(RegistrationAnswers, AnswerAndNotice)
{
    tagRegFields f = Filled();
    f.account = GetParam().account;
    const std::string answer = Register(f, GetParam().domain);
    EXPECT_EQ(answer, GetParam().answer);
    EXPECT_EQ(RegistrationAnswerText(answer), GetParam().text);
}

// Must be defined before kAnswers, which stores its c_str(): objects in one source file are
// initialized in order of definition, and the string has to live as long as the table's pointer is
// used.
const std::wstring kLongAccount(80, L'x');

const AnswerCase kAnswers[] = {
    {"Ok", L"freshuser", L"demo", "ok", L"注册成功,正在登陆..."},
    {"Exist", L"alice", L"demo", "exist", L"注册帐号已经被占用"},
    {"Domain", L"freshuser", L"nosuchdomain", "domain", L"所属域不存在，帐号注册失败"},
    // An account longer than the server keeps.
    {"Other", kLongAccount.c_str(), L"demo", "invalid", L"帐号注册失败"},
};

INSTANTIATE_TEST_SUITE_P(Standin, RegistrationAnswers, ::testing::ValuesIn(kAnswers),
                         [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

TEST(RegistrationAnswerTexts, UnknownAnswersFail)
{
    EXPECT_EQ(RegistrationAnswerText(""), L"帐号注册失败");
    // The match is case-sensitive: "ok" gives the success text, "OK" the general failure text.
    EXPECT_EQ(RegistrationAnswerText("OK"), L"帐号注册失败");
}

}  // namespace
