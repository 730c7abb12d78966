#pragma once
// CDlgPhoneMini: the small phone window. "发起呼叫" asks for a user id and
// starts a video call with that user; "测试语音" has no action yet. The
// whole window can be dragged; Enter and Escape do not close it.
//
// Threads: user-interface thread.
#include <functional>

#include "shell/PageOwner.h"
#include "skin/SkinDialog.h"

class CDlgPhoneMini : public CSkinDialog {
public:
    enum : UINT { IDD = 352, IDC_TEST_VOICE = 1127, IDC_CALL = 1128 };

    // askUserId: runs the user-id prompt; the default shows CDlgPhoneUserID
    // modally. Returns false when cancelled.
    using AskUserId = std::function<bool(std::uint32_t& userId)>;
    CDlgPhoneMini(IShellPageOwner& owner, wxWindow* parent, AskUserId askUserId = {});

    void OnCall();

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    IShellPageOwner& m_owner;
    AskUserId m_ask;
};
