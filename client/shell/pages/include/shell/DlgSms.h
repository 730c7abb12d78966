#pragma once
// CDlgSms: "发送短信", one text message to a mobile number through the SMS
// gateway with the user's own gateway account. Nothing is kept between
// uses; the dialog stays open after every outcome with what was typed.
//
// Threads: user-interface thread; a send blocks it (wait cursor) until the
// gateway answers.
#include "shell/PageOwner.h"
#include "shell/SmsSender.h"
#include "skin/SkinDialog.h"

class CDlgSms : public CSkinDialog {
public:
    enum : UINT { IDD = 344, IDC_MOBILE = 1066, IDC_PASSWORD = 1109, IDC_USER = 1114, IDC_SEND = 1115, IDC_TEXT = 1117 };

    CDlgSms(IShellPageOwner& owner, wxWindow* parent, tagSmsGateway gateway = TextgateGateway());

    // "发送".
    void OnSend();
    CSmsSender& Sender() { return m_sender; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    CSmsSender m_sender;
};
