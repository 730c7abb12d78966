#pragma once
// The main window's short notices: a small frameless window at the bottom
// right of the work area that shows one text for about five seconds. It
// stands where the task-bar notifier of the control library will be used.
//
// Threads: user-interface thread only.
#include <string>

#include <wx/frame.h>
#include <wx/timer.h>

class wxStaticText;

class CNoticePopup : public wxFrame {
public:
    explicit CNoticePopup(wxWindow* parent);

    // Shows text with the title; a new notice replaces the one showing.
    void ShowNotice(const std::wstring& title, const std::wstring& text, int showMs = 5000);
    std::wstring GetText() const;

private:
    wxStaticText* m_title;
    wxStaticText* m_text;
    wxTimer m_hide;
};
