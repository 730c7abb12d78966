#pragma once
// CPageSetting: the page "快捷回复" of the options sheet, on which the user
// edits the quick and automatic replies and switches automatic reply on or
// off. The lists and files are CReplySettings'.
//
// Threads: user-interface thread.
#include "shell/PageOwner.h"
#include "shell/ReplySettings.h"
#include "uibase/PropertyPage.h"

class wxChoice;

class CPageSetting : public CPropertyPage {
public:
    enum : UINT {
        IDD = 193,
        IDC_QUICK_LIST = 1033,
        IDC_AUTO_LIST = 1034,
        IDC_QUICK_ADD = 1056,
        IDC_QUICK_DELETE = 1057,
        IDC_AUTO_ADD = 1058,
        IDC_AUTO_DELETE = 1059,
        IDC_QUICK_TEXT = 1066,
        IDC_AUTO_TEXT = 1069,
        IDC_AUTO_SWITCH = 1084,
    };
    static constexpr int kMaxReply = 50;

    CPageSetting(UINT iconId, IShellPageOwner& owner);

    bool OnInitDialog() override;
    bool OnApply() override;

    void OnAdd(REPLY_KIND kind);
    void OnDelete(REPLY_KIND kind);
    void OnSelect(REPLY_KIND kind);
    void OnSwitch();
    CReplySettings& Model() { return m_model; }

private:
    UINT ListId(REPLY_KIND kind) const { return kind == REPLY_KIND::QUICK ? IDC_QUICK_LIST : IDC_AUTO_LIST; }
    UINT TextId(REPLY_KIND kind) const { return kind == REPLY_KIND::QUICK ? IDC_QUICK_TEXT : IDC_AUTO_TEXT; }
    wxChoice* List(REPLY_KIND kind) const;
    void FillList(REPLY_KIND kind);
    void ShowReply(REPLY_KIND kind);
    void EnableAutoControls(bool on);
    void Changed();

    CReplySettings m_model;
};
