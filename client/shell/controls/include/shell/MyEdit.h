#pragma once
// The search boxes' edit: while empty it shows a prompt text, which goes
// away when the box gets the focus and comes back when it is left empty.
//
// It stands on a plain text control until the skin library's edit exists;
// the prompt rule does not depend on the base.
//
// User-interface thread.
#include <string>

#include <wx/textctrl.h>

#include "ui/WinTypes.h"

class CMyEdit : public wxTextCtrl {
public:
    CMyEdit() = default;
    CMyEdit(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    // Null is ignored; otherwise the prompt becomes text and is shown.
    void SetPromptText(const wchar_t* text);
    const std::wstring& GetPromptText() const { return m_prompt; }

    // The edit's text after it gains or loses the focus.
    static std::wstring TextOnFocus(const std::wstring& text, const std::wstring& prompt);
    static std::wstring TextOnBlur(const std::wstring& text, const std::wstring& prompt);

    void OnFocusGained();
    void OnFocusLost();

private:
    std::wstring m_prompt;
};
