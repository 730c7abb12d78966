/*
 * Collects files into m_list and mirrors them row by row in a report list control, then hands
 * paths, note and importance to the opener through members that are read after the dialog closes.
 * OnInitDialog builds the controls, and button commands arrive through OnCommand. Row n of the
 * control is row n of m_list, and the seal code relies on this when it turns a selection into a
 * path. Adding a file or selecting a row ends in UpdateSeal, which enables the seal button for the
 * row SealRow picks.
 */
#include "DlgOrgFile.h"

#include <algorithm>

#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "DialogUnits.h"
#include "NoteEdit.h"
#include "SessionFiles.h"
#include "SessionText.h"
#include "process/Process.h"
#include "ui/ControlTable.h"
#include "ui/FileDialog.h"
#include "ui/Gdi.h"

CDlgOrgFile::CDlgOrgFile(wxWindow* parent, tagSetup setup)
    : CSkinDialog(IDD, parent, DuSize(294, 231), L"发送办公文件"), m_setup(std::move(setup))
{
}

CDlgOrgFile::~CDlgOrgFile() = default;

bool CDlgOrgFile::OnInitDialog()
{
    wxWindow* client = GetClientPanel();
    CreateControls(client, {
                               {IDC_CHOOSE, CtlKind::Button, L"选择办公文件", DuRect(229, 128, 60, 14)},
                               {IDC_NOTE, CtlKind::MultiEdit, L"", DuRect(4, 144, 285, 31)},
                               {IDCANCEL, CtlKind::Button, L"关闭", DuRect(239, 211, 50, 14)},
                               {IDC_SEND, CtlKind::DefButton, L"发送", DuRect(187, 211, 50, 14)},
                               {0, CtlKind::Static, L"选择您要发送的办公文件，并附言。", DuRect(39, 10, 241, 8)},
                               {IDC_ICON, CtlKind::Picture, L"", DuRect(6, 4, 21, 20)},
                               {0, CtlKind::Static, L"办公文件附言：", DuRect(6, 133, 76, 8)},
                               {IDC_SEAL, CtlKind::Button, L"电子签章", DuRect(135, 211, 50, 14)},
                               {0, CtlKind::GroupBox, L"邮件重要程度", DuRect(4, 178, 285, 31)},
                           });
    const CRect line = DuRect(34, 23, 255, 1);
    // The height is a fixed 2 pixels, not the converted dialog unit, so the line looks the same at
    // any font size.
    new wxStaticLine(client, wxID_ANY, wxPoint(line.left, line.top), wxSize(line.Width(), 2));
    // The trio is handled here (each click checks one and clears two), so
    // each button is a group of its own.
    const struct {
        UINT id;
        const wchar_t* text;
        int x, w;
    } radios[] = {
        {IDC_NORMAL, L"一般", 42, 32}, {IDC_IMPORTANT, L"重要", 107, 32}, {IDC_VERY_IMPORTANT, L"非常重要", 172, 48}};
    for (const auto& r : radios) {
        const CRect rect = DuRect(r.x, 192, r.w, 10);
        auto* radio = new wxRadioButton(client, static_cast<int>(r.id), r.text, wxPoint(rect.left, rect.top),
                                        ToWx(rect).GetSize(), wxRB_SINGLE);
        // GTK's indicator and text need more than the template gave them.
        const wxSize best = radio->GetBestSize();
        // The larger of the two sizes wins in each direction: a template width of 50 with a best
        // width of 64 gives 64, so the label is not cut.
        radio->SetSize(std::max(rect.Width(), best.x), std::max(rect.Height(), best.y));
    }
    const CRect list = DuRect(4, 26, 286, 100);
    m_listCtrl = new wxListCtrl(client, IDC_LIST, wxPoint(list.left, list.top), ToWx(list).GetSize(),
                                wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN);
    m_listCtrl->AppendColumn(L"文件名称", wxLIST_FORMAT_LEFT, 300);
    m_listCtrl->AppendColumn(L"文件大小", wxLIST_FORMAT_LEFT, 100);
    // Skip lets the control go on with its own selection handling; the seal button then follows
    // the newly selected row.
    m_listCtrl->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& ev) {
        ev.Skip();
        UpdateSeal();
    });
    m_noteEdit = static_cast<wxTextCtrl*>(GetDlgItem(client, IDC_NOTE));
    LimitNoteLength(m_noteEdit, kNoteMaxChars);
    CheckRadio(IDC_NORMAL);
    // The first file can be added only now, since AddFile inserts into m_listCtrl, which has to
    // exist by then.
    if (!m_setup.initialPath.empty())
        AddFile(m_setup.initialPath);
    UpdateSeal();
    return true;
}

bool CDlgOrgFile::OnCommand(UINT id, int code)
{
    switch (id) {
    case IDC_CHOOSE: {
        CFileDialog dialog(this, wxFD_OPEN | wxFD_FILE_MUST_EXIST, L"*");
        if (dialog.ShowModal() == wxID_OK)
            AddFile(dialog.GetPath().ToStdWstring());
        return true;
    }
    case IDC_SEND:
        OnSend();
        return true;
    case IDC_SEAL:
        OnSeal();
        return true;
    case IDC_NORMAL:
    case IDC_IMPORTANT:
    case IDC_VERY_IMPORTANT:
        CheckRadio(id);
        return true;
    default:
        break;
    }
    return CSkinDialog::OnCommand(id, code);
}

// Returns the picture index for a row, or -1 for a row without one: no host list, no lookup
// function, or an index outside the host's list.
int CDlgOrgFile::RowIcon(const std::wstring& path)
{
    // The host's list grows as it meets new kinds of files: the rows' list
    // takes what it gained when a row needs it.
    const int index = m_setup.icons && m_setup.iconIndex ? m_setup.iconIndex(GetFileExtension(path)) : -1;
    if (index < 0 || index >= m_setup.icons->GetImageCount())
        return -1;
    // The control is given the list once, when the first row with an icon creates it. SetImageList
    // does not take ownership, so m_images has to stay alive while rows are drawn.
    const bool made = m_images != nullptr;
    m_setup.icons->Follow(m_images);
    if (!made)
        m_listCtrl->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
    return index;
}

// Shows a row only when m_list accepts the path. A file that is too large is reported, and any
// other refusal passes silently.
void CDlgOrgFile::AddFile(const std::wstring& path)
{
    switch (m_list.Add(path)) {
    case EOfficeAdd::Added: {
        const tagOfficeRow& row = m_list.Rows().back();
        // Appending at the end, as m_list does, keeps the two row numbers equal; inserting
        // elsewhere or sorting the control would make SealRow name the wrong file.
        const long item = m_listCtrl->InsertItem(m_listCtrl->GetItemCount(), path, RowIcon(path));
        m_listCtrl->SetItem(item, 1, SizeToText(static_cast<double>(row.size)));
        break;
    }
    case EOfficeAdd::TooLarge:
        Box(TooLargeText(path), L"提示");
        break;
    default:
        break;
    }
    UpdateSeal();
}

// Sets the three buttons by hand, because wxRB_SINGLE buttons do not clear one another. The
// importance is 0, 1 or 2 in button order, so IDC_VERY_IMPORTANT stores 2; an id outside the trio
// clears all three buttons and stores 0.
void CDlgOrgFile::CheckRadio(UINT id)
{
    wxWindow* client = GetClientPanel();
    for (UINT r : {IDC_NORMAL, IDC_IMPORTANT, IDC_VERY_IMPORTANT})
        if (auto* button = static_cast<wxRadioButton*>(GetDlgItem(client, r)))
            button->SetValue(r == id);
    m_importance = static_cast<std::uint8_t>(id == IDC_IMPORTANT ? 1 : id == IDC_VERY_IMPORTANT ? 2 : 0);
}

// Closes with OK only when there is a file and CheckNote accepts the note. On a refusal the dialog
// stays open and m_note and m_paths keep their former values.
void CDlgOrgFile::OnSend()
{
    if (m_list.Empty()) {
        Box(L"请选择要发送的办公文件。", L"提示");
        return;
    }
    std::wstring note;
    if (CheckNote(m_noteEdit->GetValue().ToStdWstring(), note) != ENoteCheck::Ok) {
        Box(L"附言不能为空。", L"提示");
        m_noteEdit->SetFocus();
        return;
    }
    m_note = note;
    m_paths = m_list.Paths();
    EndDialog(IDOK);
}

bool CDlgOrgFile::IsSealToolPresent() const
{
    return FileExists(SealProgram());
}

// Picks the row that the seal button acts on: the first selected one, or row 0 when none is
// selected, so a single file needs no click. With an empty list it gives -1, which callers must
// test before indexing.
int CDlgOrgFile::SealRow() const
{
    if (m_list.Empty())
        return -1;
    const long selected = m_listCtrl ? m_listCtrl->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED) : -1;
    return selected >= 0 ? static_cast<int>(selected) : 0;
}

void CDlgOrgFile::UpdateSeal()
{
    const int row = SealRow();
    const bool can = row >= 0 && CanSeal(m_list.Rows()[static_cast<std::size_t>(row)].path, IsSealToolPresent());
    if (wxWindow* seal = GetDlgItem(GetClientPanel(), IDC_SEAL))
        seal->Enable(can);
}

void CDlgOrgFile::OnSeal()
{
    const int row = SealRow();
    if (row < 0)
        return;
    const std::wstring& path = m_list.Rows()[static_cast<std::size_t>(row)].path;
    // Asked again at the moment of use: the tool may have been removed since the button was last
    // updated, and OnSeal is public and can be called without the button.
    if (!CanSeal(path, IsSealToolPresent()))
        return;
    // The document is the tool's one argument, whole; the dialog does not
    // wait for it.
    kvproc::StartProgram(SealProgram(), {path});
}

// A function set through SetMessageBox takes the place of the modal box, so messages can be
// received without blocking on the user.
void CDlgOrgFile::Box(const std::wstring& text, const std::wstring& title)
{
    if (m_box)
        m_box(text, title);
    else
        wxMessageBox(text, title, wxOK | wxICON_INFORMATION, this);
}
