#pragma once
// CDlgImage: a child window that shows one picture file stretched over its
// whole area; the user-profile windows place it in their dialogs. A click
// tells the parent (message 9216, as a command event of that id).
//
// Threads: user-interface thread.
#include <string>

#include <wx/panel.h>

#include "shell/OlePicture.h"

class CDlgImage : public wxPanel {
public:
    enum : UINT { IDD = 255, WM_IMAGE_CLICKED = 9216 };

    explicit CDlgImage(wxWindow* parent, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(96, 96));
    ~CDlgImage() override;

    // Frees the current picture and loads the file; false when it is no
    // picture (the view is then empty).
    bool LoadImageFile(const std::wstring& path);
    const COlePicture& Picture() const { return m_picture; }

private:
    void OnPaint(wxPaintEvent& ev);

    COlePicture m_picture;
};
