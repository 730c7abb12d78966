// skindemo: loads the default skin and shows a skinned dialog with a few
// anchored controls.
//
//   skindemo [--skin <file relative to the program>] [--screenshot <png>]
//
// With --screenshot the dialog is saved as a picture once it is shown, and
// the program ends.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/cmdline.h>
#include <wx/listbox.h>
#include <wx/timer.h>

#include "skin/SkinApi.h"
#include "skin/SkinDialog.h"
#include "ui/ControlTable.h"
#include "ui/Screenshot.h"

namespace {

enum : UINT { IDC_NAME_LABEL = 1001, IDC_NAME = 1002, IDC_REMEMBER = 1003, IDC_LIST = 1004, IDC_GROUP = 1005 };

class CDemoDialog : public CSkinDialog {
public:
    CDemoDialog() : CSkinDialog(0, nullptr, CSize(360, 240), wxString::FromUTF8("KVSuite 皮肤演示")) {}

protected:
    bool OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        wxWindow* client = GetClientPanel();
        CreateControls(client, {
            {IDC_NAME_LABEL, CtlKind::Static, L"帐号 / Account:", CRect(CPoint(12, 16), CSize(110, 20))},
            {IDC_NAME, CtlKind::Edit, L"demo", CRect(CPoint(124, 12), CSize(224, 26))},
            {IDC_REMEMBER, CtlKind::CheckBox, L"记住密码 Remember", CRect(CPoint(12, 46), CSize(200, 22))},
            {IDC_LIST, CtlKind::ListBox, L"", CRect(CPoint(12, 74), CSize(336, 112))},
            {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(176, 198), CSize(80, 30))},
            {IDCANCEL, CtlKind::Button, L"取消", CRect(CPoint(268, 198), CSize(80, 30))},
        });
        if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(client, IDC_LIST))) {
            for (const wchar_t* s : {L"在线 Online", L"忙碌 Busy", L"离开 Away"})
                list->Append(s);
        }
        AddAnchor(IDC_NAME, TOP_LEFT, TOP_RIGHT);
        AddAnchor(IDC_LIST, TOP_LEFT, BOTTOM_RIGHT);
        AddAnchor(IDOK, BOTTOM_RIGHT);
        AddAnchor(IDCANCEL, BOTTOM_RIGHT);
        SkinMe(L"CSkinDemo", 0);
        return true;
    }
};

class CDemoApp : public wxApp {
public:
    bool OnInit() override
    {
        wxCmdLineParser parser(argc, argv);
        parser.AddOption("", "skin", "skin file relative to the program");
        parser.AddOption("", "screenshot", "save the dialog as a PNG and end");
        if (parser.Parse() != 0)
            return false;
        wxString skin = "Skins\\BlueStreak.xml";
        parser.Found("skin", &skin);
        parser.Found("screenshot", &m_shot);

        InitSkin();
        LoadSkin(skin.ToStdWstring(), L"");
        m_dialog = new CDemoDialog();
        m_dialog->Create();
        m_dialog->Move(60, 60);
        m_dialog->Show();
        if (!m_shot.empty()) {
            m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Shoot(); });
            m_timer.StartOnce(800);
        }
        return true;
    }

    int OnExit() override
    {
        UnInitSkin();
        return 0;
    }

private:
    void Shoot()
    {
        const wxImage img = GrabScreen(m_dialog->GetWindowRectScreen());
        if (!img.IsOk() || !img.SaveFile(m_shot, wxBITMAP_TYPE_PNG))
            m_failed = true;
        m_dialog->Close();
        ExitMainLoop();
    }

    wxString m_shot;
    CDemoDialog* m_dialog = nullptr;
    wxTimer m_timer;
    bool m_failed = false;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(CDemoApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
