/*
 * Checks a registration form and turns it into the user record that starts a registration. Submit
 * runs CheckRegFields and either shows its message and returns the field at fault, or passes the
 * record to the owner. The remaining functions add the domain and version to a record and put an
 * answer into words.
 */
#include "shell/RegistrationForm.h"

#include "base/TextConv.h"
#include "shell/LoginRules.h"

namespace {

// The characters a file name may not hold: the server keeps a folder per
// account.
constexpr wchar_t kBadAccountChars[] = L"/\\:*?\"<>|";

}  // namespace

// The checks stop at the first fault, in the order account, password, confirmation, and the record
// is filled only when all have passed.
CRegCheck CheckRegFields(const tagRegFields& f)
{
    CRegCheck c;
    const std::wstring account = TrimBlanks(f.account);
    if (account.empty()) {
        c.field = REG_FIELD::ACCOUNT;
        c.message = L"帐号不能为空";
        return c;
    }
    if (account.find_first_of(kBadAccountChars) != std::wstring::npos) {
        c.field = REG_FIELD::ACCOUNT;
        c.message = L"帐号包含非法字符";
        return c;
    }
    const std::wstring password = TrimBlanks(f.password);
    if (password.empty()) {
        c.field = REG_FIELD::PASSWORD;
        c.message = L"密码不能为空";
        return c;
    }
    // Both sides are compared without their outer blanks, so "abc" and "abc " match.
    if (TrimBlanks(f.confirm) != password) {
        c.field = REG_FIELD::CONFIRM;
        c.message = L"两次输入的密码不一致，请重新输入";
        return c;
    }
    tagUserInfo& r = c.record;
    r.username = PW2A(account);
    r.password = PW2A(password);
    // Account and password are stored trimmed; from here on the fields are converted as typed,
    // without checks.
    r.nickname = PW2A(f.nickname);
    r.gender = PW2A(f.gender);
    r.birthday = PW2A(f.birthday);
    r.province = PW2A(f.province);
    r.job = PW2A(f.job);
    r.title = PW2A(f.title);
    r.email = PW2A(f.email);
    r.streetaddr = PW2A(f.streetaddr);
    r.postalcode = PW2A(f.postalcode);
    r.mobile = PW2A(f.mobile);
    r.telephone = PW2A(f.telephone);
    return c;
}

void CompleteRegistrationRecord(tagUserInfo& record, const std::wstring& domain, const std::string& version)
{
    record.domain = PW2A(domain);
    record.version = version;
}

std::wstring RegistrationAnswerText(const std::string& ret)
{
    if (ret == "ok")
        return L"注册成功,正在登陆...";
    return RegisterRefusalText(ret);
}

// NONE means that the registration was started, not that it succeeded.
REG_FIELD CRegistrationForm::Submit(const tagRegFields& fields)
{
    CRegCheck c = CheckRegFields(fields);
    if (c.field != REG_FIELD::NONE) {
        m_owner.ShowMessage(c.message, L"提示", PAGE_ICON::INFORMATION);
        return c.field;
    }
    m_owner.StartRegistration(c.record);
    return REG_FIELD::NONE;
}
