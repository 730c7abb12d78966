/*
 * Edits one camera's decoder type, port and number in three lists and lets the user try them live.
 * The constructor fills the lists from m_model, which holds list indexes rather than device
 * numbers. Ticking the test box freezes the lists, builds m_block from them and creates a
 * processor; panel presses then arrive through OnYTCommand and go out as copies of that block. OK
 * saves the model, while Cancel and closing leave the stored settings alone, and these three exits
 * meet in Finish.
 */
#include "DlgVideoControlSetting.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "DialogUnits.h"
#include "YTPanelModel.h"
#include "YTProtocol.h"
#include "ui/ControlTable.h"
#include "ui/Gdi.h"

namespace {

// Room for the control panel along the bottom of the client area.
constexpr int kPanelHeight = CYTPanelModel::kButtonHeight;
// 190 x 90 dialog units come to 285 x 146 pixels (90 * 13 / 8 rounds down), and the panel strip is
// added below that in plain pixels.
const CSize kClientSize(DluX(190), DluY(90) + kPanelHeight);

}  // namespace

CDlgVideoControlSetting::CDlgVideoControlSetting(wxWindow* parent, int index, ProcessorFactory factory)
    : wxDialog(parent, IDD, wxString(L"解码器设置"), wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_index(index),
      m_factory(std::move(factory)),
      m_timer(this)
{
    SetFont(MakeFont(CFontSpec{L"Tahoma", 11}));
    SetClientSize(wxSize(kClientSize.cx, kClientSize.cy));
    CreateControls(this, {
                             {IDC_GROUP, CtlKind::GroupBox, L"解码器参数", DluRect(7, 4, 176, 66)},
                             {IDC_PORT_LABEL, CtlKind::Static, L"解码器连接的端口：", DluRect(14, 19, 76, 9)},
                             {IDC_PORT, CtlKind::ComboBox, L"", DluRect(92, 16, 84, 14)},
                             {IDC_NUMBER_LABEL, CtlKind::Static, L"解码器编号：", DluRect(14, 36, 76, 9)},
                             {IDC_NUMBER, CtlKind::ComboBox, L"", DluRect(92, 33, 84, 14)},
                             {IDC_TYPE_LABEL, CtlKind::Static, L"解码器类型：", DluRect(14, 53, 76, 9)},
                             {IDC_TYPE, CtlKind::ComboBox, L"", DluRect(92, 50, 84, 14)},
                             {IDC_TEST, CtlKind::CheckBox, L"测试控制(&T)", DluRect(7, 75, 66, 12)},
                             {IDOK, CtlKind::DefButton, L"确定(&O)", DluRect(78, 74, 50, 14)},
                             {IDCANCEL, CtlKind::Button, L"取消(&C)", DluRect(133, 74, 50, 14)},
                         });
    // The casts are unchecked, so each id must keep the matching control kind in the table above.
    m_type = static_cast<wxComboBox*>(GetDlgItem(this, IDC_TYPE));
    m_port = static_cast<wxComboBox*>(GetDlgItem(this, IDC_PORT));
    m_number = static_cast<wxComboBox*>(GetDlgItem(this, IDC_NUMBER));
    m_test = static_cast<wxCheckBox*>(GetDlgItem(this, IDC_TEST));
    // An entry's position is what gets stored, so the order must stay as it is: COM3 sits at index
    // 2, decoder number 8 at index 7.
    for (int t = kFirstNamedYTType; t < kFirstNamedYTType + kNamedYTTypes; ++t)
        m_type->Append(wxString::FromUTF8(YTProtocolName(t)));
    for (int p = 1; p <= CVideoControlSettingModel::kPorts; ++p)
        m_port->Append(wxString::Format("COM%d", p));
    for (int n = 1; n <= CVideoControlSettingModel::kNumbers; ++n)
        m_number->Append(wxString::Format("%d", n));

    // Loading comes after the lists are filled, because a selection needs an existing entry, and
    // before the panel is made, because the panel takes its speed from the model.
    m_model.Load(m_index);
    m_type->SetSelection(m_model.type);
    m_port->SetSelection(m_model.port);
    m_number->SetSelection(m_model.number);

    // The dialog is both the listener and the parent window. The panel starts hidden at the top
    // left corner, hence the PlacePanel call that follows.
    m_panel.reset(CreateDlgYT(this, this));
    if (m_panel)
        m_panel->SetSpeed(m_model.speed);
    PlacePanel();

    SetEscapeId(IDCANCEL);
    SetAffirmativeId(IDOK);
    Bind(wxEVT_CHECKBOX, &CDlgVideoControlSetting::OnTestMode, this, IDC_TEST);
    Bind(wxEVT_BUTTON, &CDlgVideoControlSetting::OnOK, this, IDOK);
    Bind(wxEVT_BUTTON, &CDlgVideoControlSetting::OnCancel, this, IDCANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CDlgVideoControlSetting::OnClose, this);
    Bind(wxEVT_TIMER, &CDlgVideoControlSetting::OnTimer, this, m_timer.GetId());
    Bind(wxEVT_MOVE, [this](wxMoveEvent& ev) {
        PlacePanel();
        ev.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& ev) {
        PlacePanel();
        ev.Skip();
    });
    CentreOnParent();
}

// Also covers a dialog destroyed without Finish. After Finish the panel pointer is null and
// StopTest finds no processor, so running the cleanup twice does no harm.
CDlgVideoControlSetting::~CDlgVideoControlSetting()
{
    m_timer.Stop();
    StopTest();
    if (m_panel)
        m_panel->Release();
}

void CDlgVideoControlSetting::PlacePanel()
{
    if (!m_panel)
        return;
    const wxSize client = GetClientSize();
    // Neither a show nor a hide flag is passed, so moving or resizing the dialog leaves the
    // panel's visibility as it was.
    m_panel->SetWindowPos(nullptr, 0, client.y - kPanelHeight, client.x, kPanelHeight, SWP_NOZORDER);
}

void CDlgVideoControlSetting::ReadLists()
{
    // GetSelection gives -1 when nothing is selected; that becomes index 0, the first entry.
    m_model.type = std::max(0, m_type->GetSelection());
    m_model.port = std::max(0, m_port->GetSelection());
    m_model.number = std::max(0, m_number->GetSelection());
}

void CDlgVideoControlSetting::OnTestMode(wxCommandEvent&)
{
    if (m_test->IsChecked())
        StartTest();
    else
        StopTest();
}

// The lists are read once and then disabled, so the block built here keeps matching what they show
// for the whole test. If the factory yields no processor, the panel still appears but OnYTCommand
// drops its codes.
void CDlgVideoControlSetting::StartTest()
{
    if (m_processor)
        return;
    m_timer.Start(kTestTimerMs);
    ReadLists();
    for (wxWindow* list : {static_cast<wxWindow*>(m_type), static_cast<wxWindow*>(m_port),
                           static_cast<wxWindow*>(m_number)})
        list->Enable(false);
    m_block = m_model.TestBlock();
    if (m_panel)
        m_panel->ShowWindow(SW_SHOW);
    m_processor = m_factory ? m_factory() : nullptr;
}

// Works without a running test too, since the destructor and Finish call it unconditionally.
void CDlgVideoControlSetting::StopTest()
{
    m_timer.Stop();
    for (wxWindow* list : {static_cast<wxWindow*>(m_type), static_cast<wxWindow*>(m_port),
                           static_cast<wxWindow*>(m_number)})
        list->Enable(true);
    if (m_processor) {
        // The interface requires Stop, which waits for the worker thread, before the processor is
        // deleted.
        m_processor->Stop();
        m_processor.reset();
    }
    if (m_panel)
        m_panel->ShowWindow(SW_HIDE);
}

// Runs every 100 ms during a test and brings the panel back if something has hidden it.
void CDlgVideoControlSetting::OnTimer(wxTimerEvent&)
{
    if (m_panel && !m_panel->GetWnd()->IsShown())
        m_panel->ShowWindow(SW_SHOW);
}

void CDlgVideoControlSetting::OnYTCommand(int code)
{
    if (!m_processor)
        return;
    // Just the code changes between commands; type, port and address stay those read at the start
    // of the test. Tilt up, for example, sends 101 on the press and 201 on the release with the
    // same address.
    m_block.command = code;
    const auto bytes = VideoControlCommandBytes(m_block);
    m_processor->AddCommand(bytes.data(), static_cast<int>(bytes.size()));
}

// Sends nothing by itself: the block carries the new speed with the next command, and the model
// keeps it for OK to save.
void CDlgVideoControlSetting::OnYTSpeed(int speed)
{
    m_model.speed = speed;
    m_block.speed = speed;
}

void CDlgVideoControlSetting::OnOK(wxCommandEvent&)
{
    // Outside a test nothing has copied the lists into the model yet; the speed is already there
    // from OnYTSpeed.
    ReadLists();
    m_model.Save(m_index);
    Finish(wxID_OK);
}

void CDlgVideoControlSetting::OnCancel(wxCommandEvent&)
{
    Finish(wxID_CANCEL);
}

void CDlgVideoControlSetting::OnClose(wxCloseEvent&)
{
    Finish(wxID_CANCEL);
}

void CDlgVideoControlSetting::Finish(int result)
{
    m_timer.Stop();
    // Must precede the panel's release, as StopTest still hides the panel.
    StopTest();
    if (m_panel) {
        m_panel->Release();
        m_panel.reset();
    }
    EndDialog(result);
}

bool DoVideoControlSetting(int index, wxWindow* parent)
{
    CDlgVideoControlSetting dlg(parent, index, [] {
        return std::unique_ptr<IAVVideoControlCommandProcessor>(CreateVideoControlCommandProcessor());
    });
    return dlg.ShowModal() == wxID_OK;
}
