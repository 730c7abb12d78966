/*
 * Builds and shows a modal dialog with one control for each camera setting, a check box for a
 * Boolean and a slider for the others. Every change goes straight to the set callback while the
 * dialog is open. WindowCaptureEnvironment hands this dialog and the window surface factory to the
 * capture code.
 */
#include "videoctrl/CameraControlsDialog.h"

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "videoctrl/VideoRenderWindow.h"

namespace videoctrl {

namespace {

constexpr int kFirstControlId = 1000;

}  // namespace

void ShowCameraControlsDialog(wxWindow* owner, const std::vector<CameraControl>& controls,
                              const std::function<bool(std::uint32_t, int)>& set)
{
    // The dialog lives on the stack and owns the controls and sizers made with new below, so they
    // go with it and need no delete.
    wxDialog dialog(owner, wxID_ANY, "Camera Properties", owner ? owner->ClientToScreen(wxPoint(0, 0)) : wxPoint(0, 0),
                    wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    int id = kFirstControlId;
    for (const CameraControl& c : controls) {
        const wxString name = wxString::FromUTF8(c.name);
        if (c.kind == CameraControl::Boolean) {
            // The check box carries its own label, so an empty cell fills the label column and
            // keeps the grid at two cells a row.
            grid->AddSpacer(0);
            auto* box = new wxCheckBox(&dialog, id, name);
            box->SetValue(c.value != 0);
            // The handler holds copies of the callback and the control. The result of set is not
            // used, so a refused value stays on display.
            box->Bind(wxEVT_CHECKBOX, [set, c](wxCommandEvent& e) { set(c.id, e.IsChecked() ? 1 : 0); });
            grid->Add(box);
        } else {
            grid->Add(new wxStaticText(&dialog, wxID_ANY, name), 0, wxALIGN_CENTER_VERTICAL);
            auto* slider = new wxSlider(&dialog, id, c.value, c.minimum, c.maximum, wxDefaultPosition,
                                        wxSize(220, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
            // Makes one arrow key press move by a whole step of the camera's.
            if (c.step > 1)
                slider->SetLineSize(c.step);
            slider->Bind(wxEVT_SLIDER, [set, c, slider](wxCommandEvent&) { set(c.id, slider->GetValue()); });
            grid->Add(slider, 1, wxEXPAND);
        }
        ++id;
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 10);
    top->Add(dialog.CreateButtonSizer(wxOK), 0, wxEXPAND | wxALL, 10);
    dialog.SetSizerAndFit(top);
    // Blocks until the dialog is closed. There is only an OK button, and closing does not take
    // back values already set.
    dialog.ShowModal();
}

CaptureEnvironment WindowCaptureEnvironment()
{
    CaptureEnvironment env;
    env.surfaces = &RenderWindowFactory();
    env.controlsDialog = ShowCameraControlsDialog;
    return env;
}

}  // namespace videoctrl
