/*
 * Writes entries to the end of the read-only list and serves its context menu. The three Append
 * methods pick a header and format and meet in AddEntry, which writes header and body as one entry
 * through the control's AppendEntry. Menu commands run through DoCommand, which can also be called
 * without the menu.
 */
#include "RichEditList.h"

#include <fstream>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "base/TextConv.h"
#include "chat/ChatHeader.h"
#include "ui/FileDialog.h"

namespace {

// Weight, slant, underline and strikeout are switched off explicitly, so the header takes on
// nothing from the format of the entry before it.
wxRichTextAttr HeaderStyle()
{
    wxRichTextAttr a;
    a.SetFontFaceName(L"Tahoma");
    a.SetFontSize(9);
    a.SetTextColour(wxColour(0, 0, 240));
    a.SetFontWeight(wxFONTWEIGHT_NORMAL);
    a.SetFontStyle(wxFONTSTYLE_NORMAL);
    a.SetFontUnderlined(false);
    a.SetTextEffects(0);
    // The effect flags say which effects the style decides on. Strikeout is named here while its
    // bit in the effects is 0, which means off, not unspecified.
    a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    a.SetLeftIndent(0, 0);
    return a;
}

void AppendHeader(CRichEditCtrlEx& edit, const std::wstring& header)
{
    edit.SetInsertionPointEnd();
    edit.BeginSuppressUndo();
    const long last = edit.GetLastPosition();
    // The header needs a line of its own, but a break is added just when text exists and does not
    // already end in one. With last = 5, the range 4 to 5 is the final character.
    if (last > 0 && edit.GetRange(last - 1, last) != wxS("\n"))
        edit.WriteText(L"\n");
    edit.BeginStyle(HeaderStyle());
    edit.WriteText(header);
    edit.EndStyle();
    edit.EndSuppressUndo();
    edit.SetInsertionPointEnd();
}

}  // namespace

CRichEditList::CRichEditList(wxWindow* parent, UINT id, const CRect& rect) : CRichEditCtrlEx(parent, id, rect, true)
{
    Bind(wxEVT_CONTEXT_MENU, &CRichEditList::OnContextMenu, this);
}

void CRichEditList::AddEntry(const std::wstring& header, const std::wstring& text, const std::wstring& face, int size,
                             COLORREF colour, int flags)
{
    // Header and body must be written through the entry argument, the control AppendEntry hands
    // in, and not through this list directly.
    AppendEntry([&](CRichEditCtrlEx& entry) {
        AppendHeader(entry, header);
        entry.AppendMsg(text, face, size, colour, flags);
    });
}

void CRichEditList::AppendNotice(const std::wstring& caption, const std::wstring& text, std::time_t now)
{
    // A notice has no sender's format, so it passes an empty face and zeros.
    AddEntry(NoticeHeader(caption, now), text, L"", 0, 0, 0);
}

void CRichEditList::AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                                   const CChatFormat& format)
{
    AddEntry(ReceivedHeader(name, time), text, format.face, format.size, static_cast<COLORREF>(format.colour),
             format.flags);
}

void CRichEditList::AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format,
                               std::time_t now)
{
    AddEntry(SentHeader(name, now), text, format.face, format.size, static_cast<COLORREF>(format.colour), format.flags);
}

// The caller owns the menu. The copy item is fixed when the menu is built, so a fresh one is
// needed for each opening.
wxMenu* CRichEditList::BuildMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_SELECT_ALL, L"全选(&S)");
    menu->Append(ID_COPY, L"复制(&O)");
    menu->Enable(ID_COPY, HasSelection());
    menu->AppendSeparator();
    menu->Append(ID_SAVE_TEXT, L"另存为文本文件(&F)...");
    menu->AppendSeparator();
    menu->Append(ID_CLEAR, L"清除全部(&C)");
    return menu;
}

void CRichEditList::DoCommand(int id)
{
    switch (id) {
    case ID_SELECT_ALL:
        SelectAll();
        break;
    case ID_COPY:
        if (HasSelection())
            Copy();
        break;
    case ID_SAVE_TEXT: {
        CFileDialog dialog(this, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, L"文本文件(*.txt)|*.txt");
        if (dialog.ShowModal() != wxID_OK)
            break;
        std::wstring path = dialog.GetPath().ToStdWstring();
        // Just the part after the last slash is searched, so a dot in a folder does not count:
        // "/a.b/notes" becomes "/a.b/notes.txt". Without a slash, npos + 1 wraps to 0 and the
        // whole name is searched.
        if (path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos)
            path += L".txt";
        if (!SaveAsText(path))
            wxMessageBox(L"文件保存失败：" + path, L"系统提示", wxOK | wxICON_WARNING, this);
        break;
    }
    case ID_CLEAR:
        ClearAllText();
        break;
    default:
        break;
    }
}

bool CRichEditList::SaveAsText(const std::wstring& path)
{
    // The file system's own form of the name: a folder named in Chinese is
    // found as the user sees it.
    std::ofstream out(WCS2FSPath(path), std::ios::binary | std::ios::trunc);
    // A missing parent folder ends here, as opening the file does not create folders.
    if (!out)
        return false;
    // The control's plain text leaves its pictures out.
    const std::string text = PW2A(GetValue().ToStdWstring());
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

void CRichEditList::OnContextMenu(wxContextMenuEvent&)
{
    std::unique_ptr<wxMenu> menu(BuildMenu());
    // The call waits until the menu closes and returns the chosen id, so the command runs while
    // the menu object still exists.
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    if (chosen != wxID_NONE)
        DoCommand(chosen);
}
