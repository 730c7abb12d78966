// skindemo: loads the default skin and shows a skinned dialog with a menu
// bar, a tool bar, the skinned small controls, an animated picture and
// anchored native controls; a right click shows the skin's tray menu.
//
//   skindemo [--skin <file relative to the program>] [--screenshot <png>]
//
// With --screenshot the dialog is saved as a picture once it is shown, and
// the program ends.
#include <cmath>
#include <memory>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/cmdline.h>
#include <wx/listbox.h>
#include <wx/anidecod.h>
#include <wx/filename.h>
#include <wx/imaggif.h>
#include <wx/palette.h>
#include <wx/quantize.h>
#include <wx/timer.h>
#include <wx/wfstream.h>

#include "skin/CoolBarCtrl.h"
#include "skin/CoolMenuBarCtrl.h"
#include "skin/IconButton.h"
#include "skin/ImageStatic.h"
#include "skin/SkinApi.h"
#include "skin/SkinCheckBox.h"
#include "skin/SkinComboBox.h"
#include "skin/SkinDialog.h"
#include "skin/SkinEdit.h"
#include "skin/SkinSliderCtrl.h"
#include "skin/SkinStatic.h"
#include "skin/SkinTree.h"
#include "ui/ControlTable.h"
#include "ui/Screenshot.h"
#include "ui/WxThreadLoop.h"

namespace {

enum : UINT {
    IDC_NAME_LABEL = 1001, IDC_NAME = 1002, IDC_REMEMBER = 1003, IDC_LIST = 1004, IDC_GROUP = 1005,
    IDC_BUTTON = 1006, IDC_CHECK = 1007, IDC_COMBO = 1008, IDC_EDIT = 1009, IDC_STATUS = 1010, IDC_SLIDER = 1011,
    IDC_TREE = 1012, IDC_PICTURE = 1013, IDC_MENUBAR = 0xE801, IDC_TOOLBAR = 0xE800,
};
enum : UINT { ID_VIDEO = 32773 };

// A small animated picture for the picture control: a dot running round.
std::wstring WriteDemoAnimation()
{
    // Each of the eight frames turns the dot by pi / 4, so the last leads back into the first.
    // Frame 0 puts the 6 by 6 dot at x = 13 + 10 = 23, y = 13, which still fits into the 32
    // pixels.
    wxImageArray frames;
    for (int i = 0; i < 8; ++i) {
        wxImage img(32, 32);
        img.SetRGB(wxRect(0, 0, 32, 32), 236, 241, 250);
        const double a = i * 3.14159265 / 4;
        img.SetRGB(wxRect(13 + static_cast<int>(10 * std::cos(a)), 13 + static_cast<int>(10 * std::sin(a)), 6, 6), 43, 92, 176);
        wxImage quantized;
        wxPalette* palette = nullptr;
        // GIF frames need a palette, so each picture is cut to at most 16 colours. Quantize hands
        // over a new palette, which is attached to the frame and then deleted here.
        if (!wxQuantize::Quantize(img, quantized, &palette, 16, nullptr, wxQUANTIZE_FILL_DESTINATION_IMAGE))
            return {};
        quantized.SetPalette(*palette);
        delete palette;
        frames.Add(quantized);
    }
    const wxString path = wxFileName::CreateTempFileName("skindemo") + ".gif";
    wxFileOutputStream out(path);
    // A frame lasts 120 ms, so one turn takes 8 * 120 = 960 ms. An empty result means that there
    // is no animation.
    if (!out.IsOk() || !wxGIFHandler().SaveAnimation(frames, &out, false, 120))
        return {};
    // The stream closes when the function returns, so the file is complete before the caller loads
    // it.
    return path.ToStdWstring();
}

class CDemoDialog : public CSkinDialog {
public:
    CDemoDialog() : CSkinDialog(0, nullptr, CSize(420, 470), wxString::FromUTF8("KVSuite 皮肤演示")) {}
    ~CDemoDialog() override
    {
        m_picture.Destroy();
        // The path is empty when writing the animation failed or OnInitDialog never ran; then
        // there is no file to remove.
        if (!m_animation.empty())
            wxRemoveFile(m_animation);
    }

protected:
    bool OnCommand(UINT id, int code) override
    {
        // The cast gives null when the status line does not exist yet. The command goes on to the
        // base class either way, so showing the ID never swallows it.
        if (auto* status = dynamic_cast<CSkinStatic*>(GetDlgItem(GetClientPanel(), IDC_STATUS)))
            status->SetText(L"Command " + std::to_wstring(id), RGB(0, 0, 160), true);
        return CSkinDialog::OnCommand(id, code);
    }

    bool OnInitDialog() override
    {
        CSkinDialog::OnInitDialog();
        wxWindow* client = GetClientPanel();
        m_menuBar.Create(client, 0, IDC_MENUBAR);
        m_menuBar.GetBarWindow()->SetSize(0, 0, 420, 22);
        m_menuBar.SetMenu(GetSkinMenu(L"CDemoMenuBar"));
        // Create makes the bar window; GetBarWindow gives null until then. The tool bar sits below
        // the 22 pixels of the menu bar and ends at 22 + 26 = 48, above the first row of controls
        // at 56.
        m_toolBar.Create(client, 0, IDC_TOOLBAR);
        m_toolBar.GetBarWindow()->SetSize(0, 22, 420, 26);
        CreateSkinToolBar(L"SkinDemoBar", &m_toolBar);
        // Anchored at both upper corners, the bars grow with the width of the dialog and keep
        // their height.
        AddAnchor(m_menuBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);
        AddAnchor(m_toolBar.GetBarWindow(), TOP_LEFT, TOP_RIGHT);

        auto* button = new CIconButton(client, IDC_BUTTON, "Video", wxPoint(12, 56), wxSize(90, 24));
        button->SetCoolIcon(ID_VIDEO);
        button->SetHandCursor(true);
        auto* check = new CSkinCheckBox(client, IDC_CHECK, "Remember", wxPoint(112, 60), wxSize(100, 16));
        check->SetCheck(1);
        wxArrayString choices;
        for (const char* c : {"Online", "Busy", "Away"})
            choices.Add(c);
        auto* combo = new CSkinComboBox(client, IDC_COMBO, "", wxPoint(222, 56), wxSize(186, 24), choices, wxCB_READONLY);
        combo->SetSelection(0);
        new CSkinEdit(client, IDC_EDIT, "skinned edit", wxPoint(12, 88), wxSize(200, 24));
        auto* status = new CSkinStatic(client, IDC_STATUS, "", wxPoint(222, 92), wxSize(186, 18));
        status->SetText(L"Right-click for a menu", RGB(0, 0, 160), true);
        auto* slider = new CSkinSliderCtrl(client, IDC_SLIDER, wxPoint(12, 120), wxSize(260, 24), TBS_BOTH);
        slider->SetRange(0, 100);
        slider->SetPos(60);
        slider->SetVolumn(11000);
        auto* tree = new CSkinTree(client, IDC_TREE, wxPoint(12, 150), wxSize(260, 90));
        const wxTreeItemId root = tree->AddRoot("root");
        const wxTreeItemId friends = tree->AppendItem(root, "Friends");
        tree->AppendItem(friends, "Alice");
        tree->AppendItem(friends, "Bob");
        tree->Expand(friends);
        tree->AppendItem(root, "Strangers");
        m_picture.Create(client, IDC_PICTURE, CRect(CPoint(300, 130), CSize(96, 96)));
        m_animation = WriteDemoAnimation();
        m_picture.Load(m_animation);
        // The level meter moves as a sound level would.
        m_meter.Bind(wxEVT_TIMER, [slider, this](wxTimerEvent&) {
            // m_tick runs from 0 to 19, so the level climbs from 0 to 16385 and drops back; tick
            // 10 gives 163850 / 19 = 8623. At 150 ms a step, one sweep takes 3 seconds. The slider
            // is captured as a plain pointer, so the timer must not run on after the slider is
            // gone.
            m_tick = (m_tick + 1) % 20;
            slider->SetVolumn(m_tick * 16385 / 19);
        });
        m_meter.Start(150);
        client->Bind(wxEVT_RIGHT_UP, [this, client](wxMouseEvent& ev) {
            const wxPoint p = client->ClientToScreen(ev.GetPosition());
            TrackSkinPopupMenu(L"CTrayMenu", CPoint(p.x, p.y), 0, 0, this);
        });

        // The native controls start 8 pixels below the tree, which ends at 150 + 90 = 240. The
        // buttons end at 248 + 182 + 30 = 460, inside the dialog height of 470.
        const int top = 248;
        CreateControls(client, {
            {IDC_NAME_LABEL, CtlKind::Static, L"帐号 / Account:", CRect(CPoint(12, top + 4), CSize(110, 20))},
            {IDC_NAME, CtlKind::Edit, L"demo", CRect(CPoint(124, top), CSize(284, 26))},
            {IDC_REMEMBER, CtlKind::CheckBox, L"记住密码 Remember", CRect(CPoint(12, top + 34), CSize(200, 22))},
            {IDC_LIST, CtlKind::ListBox, L"", CRect(CPoint(12, top + 62), CSize(396, 112))},
            {IDOK, CtlKind::DefButton, L"确定", CRect(CPoint(236, top + 182), CSize(80, 30))},
            {IDCANCEL, CtlKind::Button, L"取消", CRect(CPoint(328, top + 182), CSize(80, 30))},
        });
        if (auto* list = dynamic_cast<wxListBox*>(GetDlgItem(client, IDC_LIST))) {
            for (const wchar_t* s : {L"在线 Online", L"忙碌 Busy", L"离开 Away"})
                list->Append(s);
        }
        // Two anchors stretch a control between them: the name field in width, the list in both
        // directions. A single anchor only moves the buttons along with the lower right corner.
        AddAnchor(IDC_NAME, TOP_LEFT, TOP_RIGHT);
        AddAnchor(IDC_LIST, TOP_LEFT, BOTTOM_RIGHT);
        AddAnchor(IDOK, BOTTOM_RIGHT);
        AddAnchor(IDCANCEL, BOTTOM_RIGHT);
        SkinMe(L"CSkinDemo", 0);
        return true;
    }

private:
    CCoolMenuBarCtrl m_menuBar;
    CCoolBarCtrl m_toolBar;
    CImageStatic m_picture;
    std::wstring m_animation;
    wxTimer m_meter;
    int m_tick = 0;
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
        // Found leaves the string alone when the option is missing, so this default stays.
        wxString skin = "Skins\\BlueStreak.xml";
        parser.Found("skin", &skin);
        parser.Found("screenshot", &m_shot);

        // The user-interface thread's loop, which plays the animations.
        m_loop = std::make_unique<CWxThreadLoop>();
        // The skin is loaded before the dialog is created, because OnInitDialog takes its menu and
        // tool bar from it. OnExit takes these steps back in reverse order.
        InitSkin();
        LoadSkin(skin.ToStdWstring(), L"");
        m_dialog = new CDemoDialog();
        m_dialog->Create();
        m_dialog->Move(60, 60);
        m_dialog->Show();
        if (!m_shot.empty()) {
            m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Shoot(); });
            // The delay gives the event loop time to paint the dialog before the screen is copied.
            m_timer.StartOnce(800);
        }
        return true;
    }

    int OnExit() override
    {
        UnInitSkin();
        m_loop.reset();
        return 0;
    }

private:
    void Shoot()
    {
        const wxImage img = GrabScreen(m_dialog->GetWindowRectScreen());
        if (!img.IsOk() || !img.SaveFile(m_shot, wxBITMAP_TYPE_PNG))
            m_failed = true;
        // The program ends even when the picture could not be saved, so an unattended run does not
        // hang.
        m_dialog->Close();
        ExitMainLoop();
    }

    wxString m_shot;
    std::unique_ptr<CWxThreadLoop> m_loop;
    CDemoDialog* m_dialog = nullptr;
    wxTimer m_timer;
    bool m_failed = false;
};

}  // namespace

// This macro defines no entry point, so main below starts wxWidgets itself.
wxIMPLEMENT_APP_NO_MAIN(CDemoApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
