/*
 * Keeps the chat input within its character limit and turns Return into a call of the send
 * callback. Key presses are stopped before they change the text, while text that arrives otherwise
 * is trimmed after the change.
 */
#include "RichEditMsg.h"

#include <memory>

#include <wx/clipbrd.h>
#include <wx/menu.h>

CRichEditMsg::CRichEditMsg(wxWindow* parent, UINT id, const CRect& rect, int limit, std::function<void()> send)
    : CRichEditCtrlEx(parent, id, rect, false), m_limit(limit), m_send(std::move(send))
{
    Bind(wxEVT_KEY_DOWN, &CRichEditMsg::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CRichEditMsg::OnChar, this);
    Bind(wxEVT_CONTEXT_MENU, &CRichEditMsg::OnContextMenu, this);
    // Pasted text past the limit is cut off.
    Bind(wxEVT_TEXT, [this](wxCommandEvent& ev) {
        ev.Skip();
        const long last = GetLastPosition();
        if (last > m_limit)
            CallAfter([this] {
                // The cut waits until the text event is over, and the length is read again because
                // it may have changed by then. The cut leaves exactly m_limit characters, so a
                // text event it raises asks for no further cut.
                if (GetLastPosition() > m_limit)
                    Remove(m_limit, GetLastPosition());
            });
    });
}

void CRichEditMsg::OnKeyDown(wxKeyEvent& ev)
{
    const int key = ev.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        ev.Skip();
        return;
    }
    if (!ev.ControlDown()) {
        // The key is not skipped, so the control adds no line break of its own.
        if (m_send)
            m_send();
        return;
    }
    // A line break counts as one character: at 449 of 450 it still fits, at 450 the key does
    // nothing.
    if (GetLastPosition() < m_limit)
        Newline();
}

void CRichEditMsg::OnChar(wxKeyEvent& ev)
{
    // Typing stops at the limit; keys that change nothing still work.
    const int key = ev.GetUnicodeKey();
    const bool typing = key != WXK_NONE && key >= 32 && key != WXK_DELETE && !ev.ControlDown();
    // With a selection the typed character replaces text, so it is let through even at the limit.
    if (typing && !HasSelection() && GetLastPosition() >= m_limit)
        return;
    ev.Skip();
}

wxMenu* CRichEditMsg::BuildMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_CUT, L"剪切(T)");
    menu->Enable(ID_CUT, HasSelection());
    menu->Append(ID_COPY, L"复制(&O)");
    menu->Enable(ID_COPY, HasSelection());
    menu->Append(ID_PASTE, L"粘贴(&P)");
    bool canPaste = false;
    // The clipboard has to be open to be asked for its formats. If it cannot be opened, paste
    // stays greyed.
    if (wxTheClipboard->Open()) {
        canPaste = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
        wxTheClipboard->Close();
    }
    menu->Enable(ID_PASTE, canPaste);
    return menu;
}

void CRichEditMsg::DoCommand(int id)
{
    switch (id) {
    case ID_CUT:
        Cut();
        break;
    case ID_COPY:
        Copy();
        break;
    case ID_PASTE:
        Paste();
        break;
    default:
        break;
    }
}

void CRichEditMsg::OnContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(BuildMenu());
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    if (chosen != wxID_NONE)
        DoCommand(chosen);
}
