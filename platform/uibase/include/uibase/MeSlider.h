#pragma once
// The position slider of the media-file control bar: a channel picture
// stretched along the control, the played part in a second picture, and a
// thumb picture the user drags. Each move of the thumb by the user posts a
// message (2048 unless set) to the parent: first parameter 0 while the
// thumb is held, not 0 when it is let go.
//
// User-interface thread.
#include <wx/control.h>
#include <wx/image.h>

#include "uibase/KVUIBaseExport.h"
#include "ui/WinTypes.h"

class KVUIBASE_API MeSlider : public wxControl {
public:
    static constexpr UINT kDefaultMessage = 0x0400 + 1024;

    MeSlider();
    MeSlider(wxWindow* parent, UINT id, const CRect& rect);
    bool Create(wxWindow* parent, UINT id, const CRect& rect);

    // channel, played part, thumb; false when the thumb picture is empty.
    bool LoadBitmaps(const wxImage& channel, const wxImage& played, const wxImage& thumb);
    void SetRange(int minimum, int maximum);
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    int GetRangeMin() const { return m_min; }
    int GetRangeMax() const { return m_max; }
    bool IsDragging() const { return m_dragging; }
    void SetNotifyMessage(UINT message) { m_message = message; }

    // Where the thumb sits for a position, and the position of a pixel.
    CRect ThumbRect(int pos) const;
    int PixelToPos(int x) const;

private:
    void OnPaint(wxPaintEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void Notify(bool released);
    int ThumbWidth() const;

    wxImage m_channel;
    wxImage m_played;
    wxImage m_thumb;
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    bool m_dragging = false;
    UINT m_message = kDefaultMessage;
};
