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
    wxRichTextObjectList& children = list.GetChildren();
    // Laid out already and nothing pending: the new paragraphs go under the
    // list's last one and are the only ones laid out. Otherwise the control
    // lays out from the first invalid paragraph on.
    const bool settled = list.GetFloatCollector() != nullptr && list.GetInvalidRange() == wxRICHTEXT_NONE;
    int oldBottom = 0;
    // The list ends in an empty paragraph, where the next entry starts. Its
    // node is taken as it stands: removing the paragraph by value would look
    // for it from the front.
    if (wxRichTextObjectList::compatibility_iterator tail = children.GetLast()) {
        wxRichTextObject* last = tail->GetData();
        oldBottom = last->GetPosition().y + last->GetCachedSize().y;
        if (dynamic_cast<wxRichTextParagraph*>(last) && last->GetRange().GetLength() <= 1) {
            children.Erase(tail);
            last->Dereference();
        }
    }
    int top = 0;
    if (wxRichTextObjectList::compatibility_iterator tail = children.GetLast())
        top = tail->GetData()->GetPosition().y + tail->GetData()->GetCachedSize().y;
    long next = children.IsEmpty() ? 0 : children.GetLast()->GetData()->GetRange().GetEnd() + 1;
    const long first = next;
    wxRichTextObjectList::compatibility_iterator added;
    for (auto node = entry.GetChildren().GetFirst(); node; node = node->GetNext()) {
        wxRichTextObject* paragraph = node->GetData()->Clone();
        list.AppendChild(paragraph);
        if (!added)
            added = children.GetLast();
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

    wxRect space(GetUnscaledSize(GetClientSize()));
    space.width = std::max(space.width, 10);
    space.height = std::max(space.height, 10);
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetFont(GetFont());
    dc.SetUserScale(GetScale(), GetScale());
    wxRichTextDrawingContext context(&list);
    const int style = wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT;
    if (settled && added && added->GetPrevious()) {
        // What the buffer's own layout does for each paragraph it reaches,
        // from the space inside the buffer's margins.
        wxRichTextAttr attr(list.GetAttributes());
        context.ApplyVirtualAttributes(attr, &list);
        wxRect marginRect = space, borderRect, contentRect, paddingRect, outlineRect;
        wxRichTextObject::GetBoxRects(dc, &list, attr, marginRect, borderRect, contentRect, paddingRect, outlineRect);
        contentRect.height -= top - contentRect.y;
        contentRect.y = top;
        wxSize size = list.GetCachedSize();
        int right = 0;
        for (auto node = added; node; node = node->GetNext()) {
            wxRichTextObject* paragraph = node->GetData();
            paragraph->LayoutToBestSize(dc, context, &list, attr, paragraph->GetAttributes(), contentRect, space,
                                        style);
            contentRect.y += paragraph->GetCachedSize().y;
            contentRect.height -= paragraph->GetCachedSize().y;
            right = std::max(right, paragraph->GetPosition().x + paragraph->GetCachedSize().x);
        }
        size.y += contentRect.y - oldBottom;
        size.x = std::max(size.x, right + (marginRect.GetRight() - contentRect.GetRight()));
        list.SetCachedSize(size);
    } else {
        list.DoInvalidate(wxRichTextRange(first, next - 1));
        DoLayoutBuffer(list, dc, context, space, space, style);
    }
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
