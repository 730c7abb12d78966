#pragma once
// CDialogIEMini: the mini home page ("迷你首页"), a skinned top-level window
// that the main window opens after a sign-in. It navigates first and shows
// itself 20 seconds after the last navigation; Enter and Escape do not close
// it, closing hides it until the next ShowPage.
//
// Threads: user-interface thread; the timer runs on the loop given.
#include <memory>
#include <string>

#include "base/ThreadLoop.h"
#include "uibase/WebPane.h"
#include "skin/SkinDialog.h"

class CDialogIEMini : public CSkinDialog {
public:
    enum : UINT { IDD = 350 };

    CDialogIEMini(wxWindow* parent, IThreadLoop& loop);
    ~CDialogIEMini() override;

    void ShowPage(const std::wstring& url);
    CWebPane* Pane() const { return m_pane.get(); }
    bool IsShowPending() const { return m_schedule.IsPending(); }

protected:
    bool OnInitDialog() override;

private:
    std::unique_ptr<CWebPane> m_pane;
    CMiniPageSchedule m_schedule;
};
