#pragma once
// The level slider of the status line: range 0 to SetRang's value, a
// thumb picture of its own, the sound level in its channel, and every move
// of the position posted to a window as a message (EVT_WINDOW_MESSAGE, the
// position as its first parameter).
//
// User-interface thread.
#include <wx/image.h>

#include "skin/SkinSliderCtrl.h"
#include "uibase/KVUIBaseExport.h"

class KVUIBASE_API CMsnSliderCtrl : public CSkinSliderCtrl {
public:
    CMsnSliderCtrl(wxWindow* parent, UINT id, const CRect& rect, long style = 0);

    // The thumb's picture, drawn size x size over the thumb; an empty
    // picture keeps the drawn thumb.
    void SetThumbRes(const wxImage& thumb, int size);
    void SetHwndNotify(wxWindow* window, UINT message);
    void SetRang(int maximum) { SetRange(0, maximum); }
    const wxImage& GetThumbImage() const { return m_thumb; }

protected:
    void DrawThumb(wxDC& dc) const override;

private:
    wxImage m_thumb;
    int m_thumbSize = 0;
    wxWindow* m_notify = nullptr;
    UINT m_message = 0;
};
