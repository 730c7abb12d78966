#pragma once
// The picture buttons of the media-file control bar: a strip of square
// images in groups of four (normal, hovered, pressed, disabled), one group
// per mode; ChangMod moves to the next mode (the play button's play and
// pause pictures), SetCheck shows the pressed picture while checked. A
// group that lacks a picture uses its first. A click sends wxEVT_BUTTON.
//
// User-interface thread.
#include <vector>

#include <wx/image.h>

#include "uibase/KVUIBaseExport.h"
#include "uibase/ToolTipButton.h"

class KVUIBASE_API CWBButton : public CToolTipButton {
public:
    static constexpr int kStates = 4;

    CWBButton();
    CWBButton(wxWindow* parent, UINT id, const CRect& rect);

    // Cuts count images of size x size from the strip (left to right);
    // false when the strip holds fewer.
    bool LoadBitmaps(const wxImage& strip, int count, int size = 16);
    // The next mode, or the given one.
    void ChangMod();
    void ChangMod(int mode);
    int GetMode() const { return m_mode; }
    int GetModeCount() const;
    void SetCheck(bool checked);
    bool GetCheck() const { return m_checked; }
    // The index in the strip of the picture a paint shows now.
    int CurrentImage() const;

protected:
    void DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state) override;

private:
    std::vector<wxImage> m_images;
    int m_mode = 0;
    bool m_checked = false;
};
