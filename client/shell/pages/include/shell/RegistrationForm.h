#pragma once
// The decisions of the registration dialog: the checks of the typed fields,
// the user record they make and the texts of the server's answers. CDlgReg
// shows the fields and focuses the one a refusal names.
//
// Threads: user-interface thread.
#include <string>

#include "interfaces/UserInfo.h"
#include "shell/PageOwner.h"

struct tagRegFields {
    std::wstring account;
    std::wstring password;
    std::wstring confirm;
    std::wstring nickname;
    std::wstring gender;
    std::wstring birthday;
    std::wstring province;
    std::wstring job;
    std::wstring title;
    std::wstring email;
    std::wstring streetaddr;
    std::wstring postalcode;
    std::wstring mobile;
    std::wstring telephone;
};

enum class REG_FIELD { NONE, ACCOUNT, PASSWORD, CONFIRM };

struct CRegCheck {
    REG_FIELD field = REG_FIELD::NONE;  // NONE: the fields may register
    std::wstring message;
    tagUserInfo record;  // filled when field is NONE
};

// The checks in their order; the account and the passwords are trimmed, the
// profile fields are taken as typed. Texts reach the record in the ANSI code
// page.
CRegCheck CheckRegFields(const tagRegFields& fields);

// What the main window adds before it sends the record: the domain of the
// remembered accounts and the program's version text (the text a login
// sends, so that the server sees one version for both).
void CompleteRegistrationRecord(tagUserInfo& record, const std::wstring& domain, const std::string& version);

// The task-bar notice for the server's answer to a registration.
std::wstring RegistrationAnswerText(const std::string& ret);

class CRegistrationForm {
public:
    explicit CRegistrationForm(IShellPageOwner& owner) : m_owner(owner) {}
    // OK of the dialog: a refusal is shown and its field returned; NONE
    // means the main window now registers and the dialog closes.
    REG_FIELD Submit(const tagRegFields& fields);

private:
    IShellPageOwner& m_owner;
};
