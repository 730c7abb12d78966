#include "RichEditList.h"

#include <algorithm>
#include <fstream>

#include <wx/filedlg.h>
#include <wx/dcclient.h>
#include <wx/menu.h>

#include "base/TextConv.h"
#include "chat/ChatHeader.h"

namespace {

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
    a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    a.SetLeftIndent(0, 0);
    return a;
}

void AppendHeader(CRichEditCtrlEx& edit, const std::wstring& header)
{
    edit.SetInsertionPointEnd();
    edit.BeginSuppressUndo();
    const long last = edit.GetLastPosition();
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
    m_composer = new CRichEditCtrlEx(parent, wxID_ANY, CRect(rect.left, rect.top, rect.left + 10, rect.top + 10), true);
    m_composer->Hide();
}

void CRichEditList::AppendEntry(const std::wstring& header, const std::wstring& text, const std::wstring& face,
                                int size, COLORREF colour, int flags)
{
    m_composer->Clear();
    m_composer->SetBasicStyle(GetBasicStyle());
    m_composer->SetDefaultStyle(GetDefaultStyleEx());
    m_composer->SetImage(GetImage());
    AppendHeader(*m_composer, header);
    m_composer->AppendMsg(text, face, size, colour, flags);
    TakeComposed();
    // To the end without looking the end up: the list's last line is its
    // bottom.
    int ppuX = 0, ppuY = 0;
    GetScrollPixelsPerUnit(&ppuX, &ppuY);
    if (ppuY > 0)
        Scroll(-1, (GetVirtualSize().y + ppuY - 1) / ppuY);
}

void CRichEditList::TakeComposed()
{
    wxRichTextBuffer& list = GetBuffer();
    wxRichTextBuffer& entry = m_composer->GetBuffer();
    // The list ends in an empty paragraph, where the next entry starts.
    if (wxRichTextObjectList::compatibility_iterator tail = list.GetChildren().GetLast()) {
        auto* last = wxDynamicCast(tail->GetData(), wxRichTextParagraph);
        if (last && last->GetRange().GetLength() <= 1)
            list.RemoveChild(last, true);
    }
    long next = list.GetChildren().IsEmpty() ? 0 : list.GetChildren().GetLast()->GetData()->GetRange().GetEnd() + 1;
    const long first = next;
    for (auto node = entry.GetChildren().GetFirst(); node; node = node->GetNext()) {
        wxRichTextObject* paragraph = node->GetData()->Clone();
        list.AppendChild(paragraph);
        long end = next;
        paragraph->CalculateRange(next, end);
        paragraph->Invalidate(wxRICHTEXT_ALL);
        next = end + 1;
    }
    list.SetOwnRange(wxRichTextRange(0, next - 1));
    // The caret at the end and the style there, as the composer has them,
    // without the control seeking the end.
    SetCaretPosition(next - 2);
    SetDefaultStyle(m_composer->GetDefaultStyleEx());

    // The layout of the new paragraphs alone: the buffer lays out from the
    // first paragraph of its invalid range on.
    list.DoInvalidate(wxRichTextRange(first, next - 1));
    wxRect space(GetUnscaledSize(GetClientSize()));
    space.width = std::max(space.width, 10);
    space.height = std::max(space.height, 10);
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetFont(GetFont());
    dc.SetUserScale(GetScale(), GetScale());
    wxRichTextDrawingContext context(&list);
    DoLayoutBuffer(list, dc, context, space, space, wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT);
    list.DoInvalidate(wxRICHTEXT_NONE);
    dc.SetUserScale(1.0, 1.0);
    if (!IsFrozen())
        SetupScrollbars();
    Refresh(false);
}

void CRichEditList::AppendNotice(const std::wstring& caption, const std::wstring& text, std::time_t now)
{
    AppendEntry(NoticeHeader(caption, now), text, L"", 0, 0, 0);
}

void CRichEditList::AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                                   const CChatFormat& format)
{
    AppendEntry(ReceivedHeader(name, time), text, format.face, format.size, static_cast<COLORREF>(format.colour),
                format.flags);
}

void CRichEditList::AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format,
                               std::time_t now)
{
    AppendEntry(SentHeader(name, now), text, format.face, format.size, static_cast<COLORREF>(format.colour),
                format.flags);
}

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
        wxFileDialog dialog(this, wxEmptyString, wxEmptyString, wxEmptyString, L"文本文件(*.txt)|*.txt",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() != wxID_OK)
            break;
        std::wstring path = dialog.GetPath().ToStdWstring();
        if (path.find(L'.', path.find_last_of(L'/') + 1) == std::wstring::npos)
            path += L".txt";
        SaveAsText(path);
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
    std::ofstream out(PW2A(path), std::ios::binary | std::ios::trunc);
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
    const int chosen = GetPopupMenuSelectionFromUser(*menu);
    if (chosen != wxID_NONE)
        DoCommand(chosen);
}
