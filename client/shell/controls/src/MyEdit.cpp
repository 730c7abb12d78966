/*
 * Shows a prompt as the control's ordinary text, so GetValue returns it while it is visible. No
 * flag records that state: OnFocusGained and OnFocusLost compare the current text through
 * TextOnFocus and TextOnBlur, and a text equal to the prompt counts as the prompt.
 */
#include "shell/MyEdit.h"

CMyEdit::CMyEdit(wxWindow* parent, UINT id, const CRect& rect) { Create(parent, id, rect); }

bool CMyEdit::Create(wxWindow* parent, UINT id, const CRect& rect)
{
    if (!wxTextCtrl::Create(parent, static_cast<int>(id), wxString(), wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), rect.Height())))
        return false;
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& ev) {
        ev.Skip();
        // After the control's own focus handling, which would place the
        // caret itself.
        CallAfter([this] { OnFocusGained(); });
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& ev) {
        ev.Skip();
        OnFocusLost();
    });
    return true;
}

std::wstring CMyEdit::TextOnFocus(const std::wstring& text, const std::wstring& prompt)
{
    return text == prompt ? std::wstring() : text;
}

std::wstring CMyEdit::TextOnBlur(const std::wstring& text, const std::wstring& prompt)
{
    return text.empty() ? prompt : text;
}

void CMyEdit::SetPromptText(const wchar_t* text)
{
    if (!text)
        return;
    m_prompt = text;
    // ChangeValue, unlike SetValue, sends no text event, so showing or removing the prompt does
    // not look like typing. Text already in the box is replaced.
    ChangeValue(m_prompt);
}

void CMyEdit::OnFocusGained()
{
    const std::wstring now = GetValue().ToStdWstring();
    const std::wstring next = TextOnFocus(now, m_prompt);
    if (next != now)
        ChangeValue(next);
    // Done for unchanged text as well, so typing continues at its end.
    SetInsertionPointEnd();
    ShowPosition(GetLastPosition());
}

void CMyEdit::OnFocusLost()
{
    const std::wstring now = GetValue().ToStdWstring();
    const std::wstring next = TextOnBlur(now, m_prompt);
    if (next != now)
        ChangeValue(next);
}
