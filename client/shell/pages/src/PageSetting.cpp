/*
 * Edits two lists of ready-made replies, quick and automatic, and the switch for automatic
 * replies. The handlers take the kind of list, so both halves of the page share the same code. The
 * model holds the texts and the selection, while the choice boxes show only the position numbers.
 * Edits stay in the model until OnApply saves them.
 */
#include "shell/PageSetting.h"

#include <wx/choice.h>

#include "shell/DlgItems.h"

CPageSetting::CPageSetting(UINT iconId, IShellPageOwner& owner)
    : CPropertyPage(IDD, L"快捷回复", CSize(400, 330)), m_model(owner)
{
    (void)iconId;
}

// Usable only after OnInitDialog has created the choice boxes, since the cast relies on the
// control being a wxChoice.
wxChoice* CPageSetting::List(REPLY_KIND kind) const
{
    return static_cast<wxChoice*>(GetDlgItem(this, ListId(kind)));
}

bool CPageSetting::OnInitDialog()
{
    CreateControls(this, {
        {0, CtlKind::GroupBox, L"快捷回复设置", CRect(CPoint(6, 4), CSize(388, 150))},
        {0, CtlKind::Static, L"设置快捷回复（50字以内）", CRect(CPoint(16, 28), CSize(240, 20))},
        {IDC_QUICK_TEXT, CtlKind::MultiEdit, L"", CRect(CPoint(16, 54), CSize(368, 60))},
        {IDC_QUICK_ADD, CtlKind::Button, L"增加", CRect(CPoint(228, 118), CSize(74, 28))},
        {IDC_QUICK_DELETE, CtlKind::Button, L"删除", CRect(CPoint(310, 118), CSize(74, 28))},
        {0, CtlKind::GroupBox, L"自动回复设置", CRect(CPoint(6, 162), CSize(388, 160))},
        {IDC_AUTO_SWITCH, CtlKind::CheckBox, L"离开时自动回复（50字以内）", CRect(CPoint(16, 184), CSize(240, 22))},
        {IDC_AUTO_TEXT, CtlKind::MultiEdit, L"", CRect(CPoint(16, 212), CSize(368, 60))},
        {IDC_AUTO_ADD, CtlKind::Button, L"增加", CRect(CPoint(228, 280), CSize(74, 28))},
        {IDC_AUTO_DELETE, CtlKind::Button, L"删除", CRect(CPoint(310, 280), CSize(74, 28))},
    });
    new wxChoice(this, IDC_QUICK_LIST, wxPoint(300, 22), wxSize(84, 28));
    new wxChoice(this, IDC_AUTO_LIST, wxPoint(300, 180), wxSize(84, 28));
    LimitItemText(this, IDC_QUICK_TEXT, kMaxReply);
    LimitItemText(this, IDC_AUTO_TEXT, kMaxReply);

    // The model must be loaded before the lists are filled from it, and the handlers are bound
    // last, once the controls show the loaded state.
    m_model.Load();
    for (REPLY_KIND kind : {REPLY_KIND::QUICK, REPLY_KIND::AUTO}) {
        FillList(kind);
        ShowReply(kind);
    }
    CheckItem(this, IDC_AUTO_SWITCH, m_model.AutoReplyOn());
    EnableAutoControls(m_model.AutoReplyOn());

    for (REPLY_KIND kind : {REPLY_KIND::QUICK, REPLY_KIND::AUTO}) {
        List(kind)->Bind(wxEVT_CHOICE, [this, kind](wxCommandEvent&) { OnSelect(kind); });
        const UINT add = kind == REPLY_KIND::QUICK ? IDC_QUICK_ADD : IDC_AUTO_ADD;
        const UINT del = kind == REPLY_KIND::QUICK ? IDC_QUICK_DELETE : IDC_AUTO_DELETE;
        GetDlgItem(this, add)->Bind(wxEVT_BUTTON, [this, kind](wxCommandEvent&) { OnAdd(kind); });
        GetDlgItem(this, del)->Bind(wxEVT_BUTTON, [this, kind](wxCommandEvent&) { OnDelete(kind); });
    }
    GetDlgItem(this, IDC_AUTO_SWITCH)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSwitch(); });
    return true;
}

// Rebuilds all labels because they are positions: deleting reply 2 of 3 must leave 1 and 2, not 1
// and 3. An empty list has selection -1, which selects nothing.
void CPageSetting::FillList(REPLY_KIND kind)
{
    wxChoice* list = List(kind);
    list->Clear();
    for (const std::wstring& label : m_model.List(kind).Labels())
        list->Append(label);
    list->SetSelection(m_model.List(kind).Selection());
}

// With nothing selected the edit box keeps the text it has.
void CPageSetting::ShowReply(REPLY_KIND kind)
{
    std::wstring text;
    if (m_model.List(kind).SelectedText(text))
        SetItemText(this, TextId(kind), text);
}

void CPageSetting::OnSelect(REPLY_KIND kind)
{
    m_model.List(kind).Select(List(kind)->GetSelection());
    ShowReply(kind);
}

void CPageSetting::OnAdd(REPLY_KIND kind)
{
    // Add reports empty text to the user itself, and on success selects the new reply.
    if (!m_model.Add(kind, GetItemText(this, TextId(kind))))
        return;
    // A new reply goes to the end, so its label is the new count and the other labels stay right:
    // after two replies the third is "3".
    List(kind)->Append(std::to_wstring(m_model.List(kind).Count()));
    List(kind)->SetSelection(m_model.List(kind).Selection());
    Changed();
}

void CPageSetting::OnDelete(REPLY_KIND kind)
{
    // Delete works on the model's selection, so the box's selection is copied there first. With
    // nothing selected, Delete returns false and the page stays as it is.
    m_model.List(kind).Select(List(kind)->GetSelection());
    if (!m_model.Delete(kind))
        return;
    FillList(kind);
    ShowReply(kind);
    Changed();
}

void CPageSetting::OnSwitch()
{
    const bool on = IsItemChecked(this, IDC_AUTO_SWITCH);
    m_model.SetAutoReply(on);
    EnableAutoControls(on);
    Changed();
}

void CPageSetting::EnableAutoControls(bool on)
{
    for (UINT id : {IDC_AUTO_LIST, IDC_AUTO_TEXT, IDC_AUTO_ADD, IDC_AUTO_DELETE})
        EnableItem(this, id, on);
}

void CPageSetting::Changed()
{
    SetModified(true);
}

bool CPageSetting::OnApply()
{
    return m_model.Save();
}
