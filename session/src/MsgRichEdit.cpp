/*
 * Takes what the user types into the session window and gives it back as text plus pictures. Key
 * events feed the typing watcher, Return is offered to the callback given at construction, and
 * characters pass a length check before the base control inserts them. The same limit is applied
 * again after a text change, which covers text that did not come from the keyboard. The context
 * menu is built from the state of the moment and its choice goes to DoCommand.
 */
#include "MsgRichEdit.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "MsgRichEditView.h"
#include "uibase/EmotionText.h"

CMsgRichEdit::CMsgRichEdit(wxWindow* parent, const CRect& rect, IThreadLoop& loop, std::function<bool(bool)> returnKey,
                           std::function<void(std::uint8_t)> keyInput)
    : CRichEditCtrlEx(parent, IDC, rect, false),
      m_returnKey(std::move(returnKey)),
      m_watcher(std::make_unique<CTypingWatcher>(loop, std::move(keyInput)))
{
    Bind(wxEVT_KEY_DOWN, &CMsgRichEdit::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& ev) {
        if (m_watcher)
            m_watcher->OnKey();
        ev.Skip();
    });
    Bind(wxEVT_CHAR, &CMsgRichEdit::OnChar, this);
    Bind(wxEVT_CONTEXT_MENU, &CMsgRichEdit::OnContextMenu, this);
    Bind(wxEVT_TEXT, [this](wxCommandEvent& ev) {
        ev.Skip();
        // The cut is deferred so that the control is not changed from inside its own text event.
        // The length is tested again because several calls may be queued and an earlier one may
        // have cut already. It is the tail that goes: at 32800 the last 33 positions are removed,
        // even if the paste was in the middle.
        if (GetLastPosition() > kMaxChars)
            CallAfter([this] {
                if (GetLastPosition() > kMaxChars)
                    Remove(kMaxChars, GetLastPosition());
            });
    });
    Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& ev) {
        // Destroy events of child windows also travel up to this handler, so only the control's
        // own event may stop the watcher.
        if (ev.GetEventObject() == this)
            StopWatcher();
        ev.Skip();
    });
}

CMsgRichEdit::~CMsgRichEdit() = default;

void CMsgRichEdit::StopWatcher()
{
    if (m_watcher)
        m_watcher->Stop();
}

void CMsgRichEdit::OnKeyDown(wxKeyEvent& ev)
{
    if (m_watcher)
        m_watcher->OnKey();
    const int key = ev.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        ev.Skip();
        return;
    }
    // Return is not skipped, so the base control adds no line break of its own; one appears only
    // when there is no callback or it declines the key.
    if (!m_returnKey || !m_returnKey(ev.ControlDown()))
        BreakLine();
}

void CMsgRichEdit::BreakLine()
{
    if (GetLastPosition() < kMaxChars)
        Newline();
}

void CMsgRichEdit::OnChar(wxKeyEvent& ev)
{
    const int key = ev.GetUnicodeKey();
    const bool typing = key != WXK_NONE && key >= 32 && key != WXK_DELETE && !ev.ControlDown();
    // At the limit a typed character is swallowed, unless it would replace a selection. Codes
    // below 32, such as Backspace, and Control combinations still pass, so a full input can be
    // edited.
    if (typing && !HasSelection() && GetLastPosition() >= kMaxChars)
        return;
    ev.Skip();
}

void CMsgRichEdit::GetMessageText(std::wstring& text, std::vector<wxImage>& pictures, std::size_t& pictureCount) const
{
    text = GetText();
    pictures.clear();
    pictureCount = 0;
    const std::vector<CRichObject> objects = GetObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i].userValue != kPictureUserValue)
            continue;
        ++pictureCount;
        wxImage picture;
        // The index counts all objects, emoticons included, so it must be i and not the number of
        // pictures so far.
        if (GetObjectImage(static_cast<int>(i), picture))
            pictures.push_back(picture);
    }
}

void CMsgRichEdit::FocusInput()
{
    SetInsertionPointEnd();
    SetFocus();
}

wxMenu* CMsgRichEdit::BuildMenu()
{
    auto* menu = new wxMenu;
    if (HasSelection()) {
        menu->Append(ID_CUT, L"剪切(T)");
        menu->Append(ID_COPY, L"复制(C)");
    }
    bool canPaste = false;
    if (wxTheClipboard->Open()) {
        canPaste = wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT);
        wxTheClipboard->Close();
    }
    if (canPaste)
        menu->Append(ID_PASTE, L"粘贴(&P)");
    if (GetSelectedPicture() >= 0)
        menu->Append(ID_SAVE_PICTURE, L"图片另存为(S)...");
    return menu;
}

void CMsgRichEdit::DoCommand(int id)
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
    case ID_SAVE_PICTURE: {
        wxImage picture;
        const int index = GetSelectedPicture();
        if (index >= 0 && GetObjectImage(index, picture))
            AskAndSavePicture(this, picture);
        break;
    }
    default:
        break;
    }
}

void CMsgRichEdit::OnContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // With no selection, no text on the clipboard and no picture chosen there is nothing to show.
    if (menu->GetMenuItemCount() == 0)
        return;
    const int id = GetPopupMenuSelectionFromUser(*menu);
    if (id != wxID_NONE)
        DoCommand(id);
}
