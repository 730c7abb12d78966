#pragma once
// The user log window: time-stamped lines about the shell's work
// (connection, login, addresses, notices). The main window makes it hidden at
// start-up and shows it on request; closing it only hides it.
//
// User-interface thread: lines from other threads come through the main
// window, which is where the thread hop happens.
#include <ctime>
#include <functional>
#include <string>

#include "shell/HListBox.h"
#include "skin/SkinDialog.h"

class CDlgLog : public CSkinDialog {
public:
    enum : UINT { IDD = 146, IDC_LIST = 1004, IDC_CLOSE = 1056, IDC_CLEAR = 1057 };

    // now gives the local time a line is stamped with (the clock by default).
    explicit CDlgLog(wxWindow* parent = nullptr, std::function<std::tm()> now = {});

    // Appends "(%H:%M:%S):" and the text as the last line.
    void AddLine(const std::wstring& text);
    void Clear();
    CHListBox* GetList() const { return m_list; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(UINT id, int code) override;

private:
    void Arrange();

    std::function<std::tm()> m_now;
    CHListBox* m_list = nullptr;
};
