#pragma once
// The speaker and microphone sliders of the call bar: a track bar (range,
// position, enabled) whose channel also shows the sound level given with
// SetVolumn. The skin's slider does both; this is its name in the panes.
//
// User-interface thread.
#include "skin/SkinSliderCtrl.h"
#include "uibase/KVUIBaseExport.h"

class KVUIBASE_API CMacSliderCtrl : public CSkinSliderCtrl {
public:
    CMacSliderCtrl(wxWindow* parent, UINT id, const CRect& rect, long style = 0)
        : CSkinSliderCtrl(parent, static_cast<wxWindowID>(id), wxPoint(rect.left, rect.top),
                          wxSize(rect.Width(), rect.Height()), style)
    {
    }
};
