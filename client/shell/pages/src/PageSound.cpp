/*
 * Lets the user choose a wave file and an on/off flag for each sound event, and switch sound as a
 * whole. The list picks the entry that the file box and the check box show; edits go to the
 * model's selected entry and reach the stored settings only through OnApply. ShowEntry redraws
 * both controls from the model, so it has to follow each change of selection or file.
 */
#include "shell/PageSound.h"

#include <wx/choice.h>
#include <wx/filedlg.h>

#include "shell/DlgItems.h"
#include "ui/FileDialog.h"

CPageSound::CPageSound(UINT iconId, IShellPageOwner& owner, CSoundPlayer& player, WaveChooser chooser)
    : CPropertyPage(IDD, L"声音设置", CSize(400, 330)),
      m_owner(owner),
      m_model(owner),
      m_player(player),
      m_chooser(std::move(chooser))
{
    (void)iconId;
    // An empty chooser falls back to the file dialog; a caller that passes its own can do without
    // the dialog.
    if (!m_chooser)
        m_chooser = &CPageSound::ChooseWaveFile;
}

// When the dialog is cancelled, this returns false and leaves the chosen path untouched.
bool CPageSound::ChooseWaveFile(wxWindow* parent, std::wstring& chosen)
{
    CFileDialog dlg(parent, wxFD_OPEN | wxFD_FILE_MUST_EXIST, L"wav文件 (*.wav)|*.wav");
    if (dlg.ShowModal() != wxID_OK)
        return false;
    chosen = dlg.GetPath().ToStdWstring();
    return true;
}

bool CPageSound::OnInitDialog()
{
    CreateControls(this,
                   {
                       {IDC_SOUND_ON, CtlKind::CheckBox, L"打开声音", CRect(CPoint(12, 12), CSize(200, 22))},
                       {0, CtlKind::Static, L"声音类型：", CRect(CPoint(12, 50), CSize(80, 20))},
                       {0, CtlKind::Static, L"声音文件：", CRect(CPoint(12, 88), CSize(80, 20))},
                       {IDC_FILE, CtlKind::Edit, L"", CRect(CPoint(92, 84), CSize(296, 26))},
                       {IDC_PLAY, CtlKind::Button, L"播放", CRect(CPoint(216, 118), CSize(82, 28))},
                       {IDC_BROWSE, CtlKind::Button, L"浏览", CRect(CPoint(306, 118), CSize(82, 28))},
                       {IDC_SOUND_ENABLE, CtlKind::CheckBox, L"启用该声音", CRect(CPoint(92, 156), CSize(200, 22))},
                   });
    // The file is changed only through the browse button, so the box shows what the model holds.
    static_cast<wxTextCtrl*>(GetDlgItem(this, IDC_FILE))->SetEditable(false);
    auto* list = new wxChoice(this, IDC_SOUND_LIST, wxPoint(92, 46), wxSize(200, 28));
    // A position in this list is used directly as the model's entry index, so the entries must be
    // added in index order, unsorted.
    for (int i = 0; i < CSoundSettings::SOUND_COUNT; ++i)
        list->Append(CSoundSettings::EntryName(i));

    // Loading resets the model's selection to 0, which the list selection below has to match
    // before ShowEntry runs.
    m_model.Load();
    CheckItem(this, IDC_SOUND_ON, m_model.SoundOn());
    list->SetSelection(0);
    ShowEntry();
    EnableControls(m_model.SoundOn());

    list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnSelect(); });
    GetDlgItem(this, IDC_SOUND_ON)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnSoundOn(); });
    GetDlgItem(this, IDC_SOUND_ENABLE)->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnEnable(); });
    GetDlgItem(this, IDC_PLAY)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPlay(); });
    GetDlgItem(this, IDC_BROWSE)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    return true;
}

void CPageSound::ShowEntry()
{
    const int i = m_model.Selection();
    SetItemText(this, IDC_FILE, m_model.File(i));
    CheckItem(this, IDC_SOUND_ENABLE, m_model.Enabled(i));
}

// The main sound switch is left out of the list, or it could not be used to turn the controls on
// again.
void CPageSound::EnableControls(bool on)
{
    for (UINT id : {IDC_SOUND_LIST, IDC_FILE, IDC_PLAY, IDC_BROWSE, IDC_SOUND_ENABLE})
        EnableItem(this, id, on);
}

void CPageSound::OnSelect()
{
    m_model.Select(static_cast<wxChoice*>(GetDlgItem(this, IDC_SOUND_LIST))->GetSelection());
    ShowEntry();
}

void CPageSound::OnSoundOn()
{
    const bool on = IsItemChecked(this, IDC_SOUND_ON);
    m_model.SetSoundOn(on);
    EnableControls(on);
    SetModified(true);
}

// Plays the file in the box, so a newly browsed sound can be heard before it is applied. An entry
// without a file does nothing.
void CPageSound::OnPlay()
{
    const std::wstring file = GetItemText(this, IDC_FILE);
    if (!file.empty())
        // Stored paths may be in the Windows form of older settings files.
        m_player.Play(m_owner.Settings().ResolvePath(file));
}

void CPageSound::OnBrowse()
{
    std::wstring chosen;
    if (!m_chooser(this, chosen))
        return;
    m_model.SetSelectedFile(chosen);
    ShowEntry();
    SetModified(true);
}

void CPageSound::OnEnable()
{
    m_model.SetSelectedEnabled(IsItemChecked(this, IDC_SOUND_ENABLE));
    SetModified(true);
}

bool CPageSound::OnApply()
{
    m_model.Apply();
    return true;
}
