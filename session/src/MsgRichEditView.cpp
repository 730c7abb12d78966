/*
 * Builds the conversation history out of entries and lets the user copy, clear or save from it.
 * The message methods pass AppendEntry a function that writes into the control it is given:
 * AppendHeader first, then the body, through AppendMsg for plain text or AppendFormattedInto where
 * pictures come along. The free functions take their target as a parameter, so the same code
 * serves an entry and, in the Insert methods, the view itself. Pictures are consumed from the
 * caller's list as their markers are met in the text.
 */
#include "MsgRichEditView.h"

#include <wx/filedlg.h>
#include <wx/menu.h>

#include "BitmapFunctions.h"
#include "ui/FileDialog.h"
#include "ui/Gdi.h"
#include "uibase/EmotionText.h"

CMsgRichEditView::CMsgRichEditView(wxWindow* parent, const CRect& rect) : CRichEditCtrlEx(parent, IDC, rect, true)
{
    wxRichTextAttr base;
    base.SetFontFaceName(L"Tahoma");
    base.SetFontSize(9);
    // The default style applies to text written from now on, the basic style is what any content
    // falls back on; both are set so that the two agree.
    SetDefaultStyle(base);
    SetBasicStyle(base);
    Bind(wxEVT_CONTEXT_MENU, &CMsgRichEditView::OnContextMenu, this);
}

// Formats in local time, with a leading space so that it can be joined straight to a name. The
// result for a four-digit year is 20 characters, well inside the buffer. localtime_r fills the
// local struct and so shares no static storage.
std::wstring CMsgRichEditView::TimeSuffix(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    wchar_t buf[40];
    std::wcsftime(buf, sizeof buf / sizeof buf[0], L" %Y-%m-%d %H:%M:%S", &local);
    return buf;
}

namespace {

void AppendHeader(CRichEditCtrlEx& edit, const std::wstring& header, bool system)
{
    edit.SetInsertionPointEnd();
    edit.BeginSuppressUndo();
    const long last = edit.GetLastPosition();
    // A header has to start on its own line, but a blank line is not wanted when the text already
    // ends in a break. With "abc" the last position is 3, the range 2 to 3 is "c", and a break is
    // written; an empty control gets none.
    if (last > 0 && edit.GetRange(last - 1, last) != wxS("\n"))
        edit.WriteText(L"\n");
    // Starts from the control's default style, so whatever is not set below carries over; a system
    // header, for one, sets no size here.
    wxRichTextAttr a = edit.GetDefaultStyleEx();
    a.SetLeftIndent(0, 0);
    if (system) {
        a.SetFontFaceName(L"Tahoma");
        a.SetTextColour(ToWx(CMsgRichEditView::kSystemHeader));
        ApplyMsgFlags(a, 0);
    } else {
        a.SetFontFaceName(L"宋体");
        a.SetFontSize(9);
        a.SetTextColour(ToWx(CMsgRichEditView::kMessageHeader));
    }
    // The style is pushed for the header alone; without the matching EndStyle the body would go on
    // in the header's colour.
    edit.BeginStyle(a);
    edit.WriteText(header);
    edit.EndStyle();
    edit.EndSuppressUndo();
    edit.SetInsertionPointEnd();
}

// Walks the text piece by piece and writes each at the caret. A picture marker uses up the front
// entry of the list even when that entry is null, which keeps later markers in step: with the list
// A, null, B and three markers, A shows, then nothing, then B. Markers left over once the list is
// empty show nothing.
void InsertRichTextInto(CRichEditCtrlEx& edit, const std::wstring& text, CPictureList& pictures)
{
    for (const CEmotionPiece& piece : SplitEmotionText(text)) {
        switch (piece.kind) {
        case CEmotionPiece::Emotion:
            edit.InsertEmotion(piece.index);
            break;
        case CEmotionPiece::Picture:
            if (!pictures.empty()) {
                std::unique_ptr<CBitmap> picture = std::move(pictures.front());
                pictures.pop_front();
                if (picture && picture->IsOk())
                    edit.InsertPicture(picture->Image(), kPictureUserValue);
            }
            break;
        case CEmotionPiece::Text:
            edit.InsertText(piece.text);
            break;
        }
    }
}

void InsertFormattedInto(CRichEditCtrlEx& edit, const std::wstring& text, CPictureList& pictures,
                         const std::wstring& face, int size, COLORREF colour, int flags)
{
    // Remembered before anything is inserted, because the font is laid over the finished range
    // afterwards and the caret has moved by then.
    const long start = edit.GetInsertionPoint();
    edit.BeginSuppressUndo();
    InsertRichTextInto(edit, text, pictures);
    edit.WriteText(L"\n");
    edit.EndSuppressUndo();
    // Size 0 or an empty face means that the message brought no font, and the text keeps the
    // control's style.
    if (size != 0 && !face.empty()) {
        wxRichTextAttr a;
        // The font comes with the message, so it is bounded here: the face is cut to 32 characters
        // and the size held to 6 to 72, which turns 4 into 6 and 100 into 72.
        a.SetFontFaceName(face.substr(0, 32));
        a.SetFontSize(std::clamp(size, 6, 72));
        a.SetTextColour(ToWx(colour));
        ApplyMsgFlags(a, flags);
        // SETSTYLE_NONE leaves out the undo flag, so the restyling adds no undo step, in line with
        // the suppressed insertion above.
        edit.SetStyleEx(wxRichTextRange(start, edit.GetLastPosition()), a, wxRICHTEXT_SETSTYLE_NONE);
    }
    edit.SetInsertionPointEnd();
}

void AppendFormattedInto(CRichEditCtrlEx& edit, const std::wstring& text, CPictureList& pictures,
                         const std::wstring& face, int size, COLORREF colour, int flags)
{
    // InsertFormattedInto styles from the caret to the end of the text. Moving to the end first
    // makes that range exactly the new message; the separating break is written before the range
    // begins and stays out of it.
    edit.SetInsertionPointEnd();
    const long last = edit.GetLastPosition();
    if (last > 0 && edit.GetRange(last - 1, last) != wxS("\n"))
        edit.WriteText(L"\n");
    InsertFormattedInto(edit, text, pictures, face, size, colour, flags);
}

}  // namespace

void CMsgRichEditView::AppendSystemLine(const std::wstring& title, const std::wstring& text)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        AppendHeader(entry, title + TimeSuffix(std::time(nullptr)), true);
        entry.AppendMsg(text, L"Tahoma", 9, kSystemText, 0);
    });
}

void CMsgRichEditView::AppendPeerMessage(const std::wstring& name, const std::wstring& text, const std::wstring& face,
                                         int size, COLORREF colour, int flags)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        // The time is that of writing the entry, taken from the local clock, not a sending time
        // from the peer.
        AppendHeader(entry, name + TimeSuffix(std::time(nullptr)) + L"\n", false);
        entry.AppendMsg(text, face, size, colour, flags);
    });
}

void CMsgRichEditView::AppendOwnMessage(const std::wstring& peerName, const std::wstring& text,
                                        const std::wstring& face, int size, COLORREF colour, int flags)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        AppendHeader(entry, L"您对" + peerName + L"说" + TimeSuffix(std::time(nullptr)) + L"\n", false);
        entry.AppendMsg(text, face, size, colour, flags);
    });
}

void CMsgRichEditView::AppendOfflineMessage(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                                            const std::wstring&, int, COLORREF, int)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        // Here the time comes with the message, as seconds since 1970, because it was left earlier
        // than it is shown.
        AppendHeader(entry, name + L"给您留言" + TimeSuffix(static_cast<std::time_t>(time)) + L"\n", false);
        entry.AppendMsg(text, L"Tahoma", 9, 0, 0);
    });
}

void CMsgRichEditView::AppendHistoryLine(const std::wstring& from, const std::wstring& to, const std::wstring& text,
                                         const std::wstring& timeText, const std::wstring& face, int size,
                                         COLORREF colour, int flags)
{
    AppendEntry(
        [&](CRichEditCtrlEx& entry) {
            // The stored time text is used as it is, so the literal before it supplies the space
            // that TimeSuffix would otherwise bring.
            AppendHeader(entry, from + L"对" + to + L"说 " + timeText + L"\n", false);
            entry.AppendMsg(text, face, size, colour, flags);
        },
        false);
}

void CMsgRichEditView::AppendHistoryEnd()
{
    AppendEntry([](CRichEditCtrlEx& entry) {
        // This entry uses neither AppendHeader nor a body helper, so it has to keep its own text
        // out of the undo history.
        entry.BeginSuppressUndo();
        entry.WriteText(L"\n—\n");
        entry.EndSuppressUndo();
    });
}

// Shortens the caller's list by one entry for each picture marker in the text, as far as entries
// last. A caller that needs the pictures again must keep copies.
void CMsgRichEditView::AppendPeerRichMessage(const std::wstring& name, const std::wstring& text, CPictureList& pictures,
                                             const std::wstring& face, int size, COLORREF colour, int flags)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        AppendHeader(entry, name + TimeSuffix(std::time(nullptr)) + L"\n", false);
        AppendFormattedInto(entry, text, pictures, face, size, colour, flags);
    });
}

void CMsgRichEditView::AppendOwnRichMessage(const std::wstring& peerName, const std::wstring& text,
                                            CPictureList& pictures, const std::wstring& face, int size, COLORREF colour,
                                            int flags)
{
    AppendEntry([&](CRichEditCtrlEx& entry) {
        AppendHeader(entry, L"您对" + peerName + L"说" + TimeSuffix(std::time(nullptr)) + L"\n", false);
        AppendFormattedInto(entry, text, pictures, face, size, colour, flags);
    });
}

void CMsgRichEditView::InsertRichText(const std::wstring& text, CPictureList& pictures)
{
    // Works on the view itself and not through AppendEntry, since the text belongs at the present
    // caret and not in a new entry at the end.
    InsertRichTextInto(*this, text, pictures);
}

void CMsgRichEditView::InsertFormattedText(const std::wstring& text, CPictureList& pictures, const std::wstring& face,
                                           int size, COLORREF colour, int flags)
{
    InsertFormattedInto(*this, text, pictures, face, size, colour, flags);
}

void CMsgRichEditView::AppendFormattedText(const std::wstring& text, CPictureList& pictures, const std::wstring& face,
                                           int size, COLORREF colour, int flags)
{
    AppendEntry([&](CRichEditCtrlEx& entry) { AppendFormattedInto(entry, text, pictures, face, size, colour, flags); });
}

void CMsgRichEditView::ClearAll()
{
    ClearAllText();
}

wxMenu* CMsgRichEditView::BuildMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_SELECT_ALL, L"全选(&A)");
    if (HasSelection())
        menu->Append(ID_COPY, L"复制(&O)");
    menu->Append(ID_CLEAR_ALL, L"清除全部(&C)");
    if (GetSelectedPicture() >= 0)
        menu->Append(ID_SAVE_PICTURE, L"图片另存为(S)...");
    return menu;
}

void CMsgRichEditView::DoCommand(int id)
{
    switch (id) {
    case ID_SELECT_ALL:
        SelectAll();
        break;
    case ID_COPY:
        // Tested again because DoCommand can be called with this id without the menu having
        // offered it.
        if (HasSelection())
            Copy();
        break;
    case ID_CLEAR_ALL:
        ClearAll();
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

// The path is used exactly as given; unlike AskAndSavePicture, no extension is added. A negative
// return from the object lookup or a failed write both end in false.
bool CMsgRichEditView::SavePictureAs(int objectIndex, const std::wstring& path) const
{
    wxImage picture;
    if (!GetObjectImage(objectIndex, picture))
        return false;
    const CBitmap bitmap(picture);
    return SaveBitmapToFile(&bitmap, path, 24);
}

bool AskAndSavePicture(wxWindow* owner, const wxImage& picture)
{
    CFileDialog dialog(owner, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, L"BMP图像文件 (*.bmp)|*.bmp");
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::wstring path = dialog.GetPath().ToStdWstring();
    // Only the part after the last slash is searched, so a dot in a folder name does not count:
    // "/a.b/pic" becomes "/a.b/pic.bmp". Without a slash, npos + 1 wraps to 0 and the whole name
    // is searched. Any dot in the name counts as an extension, so "pic.v2" stays as it is.
    if (path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos)
        path += L".bmp";
    const CBitmap bitmap(picture);
    return SaveBitmapToFile(&bitmap, path, 24);
}

void CMsgRichEditView::OnContextMenu(wxContextMenuEvent&)
{
    // BuildMenu hands over ownership, and the menu must outlive the popup call. No test for an
    // empty menu is needed, as two of its items are added unconditionally.
    std::unique_ptr<wxMenu> menu(BuildMenu());
    const int id = GetPopupMenuSelectionFromUser(*menu);
    if (id != wxID_NONE)
        DoCommand(id);
}
