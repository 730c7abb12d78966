#pragma once
// The tab bar's and the home button's picture button: its state images are
// cut from a strip of frames (TabButtonImage) for the button's size, and a
// paint draws the one its state calls for, with the hover picture over it.
// It draws no text.
//
// User-interface thread.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "shell/TabButtonImage.h"
#include "uibase/ToolTipButton.h"
#include "ui/WinTypes.h"

// A memory picture over a rectangle of a target: filled with the button
// face when made, copied to the target at the rectangle when it goes.
class CTabButtonMemDC : public wxMemoryDC {
public:
    CTabButtonMemDC(wxDC& target, const CRect& rect);
    ~CTabButtonMemDC() override;
    CTabButtonMemDC(const CTabButtonMemDC&) = delete;
    CTabButtonMemDC& operator=(const CTabButtonMemDC&) = delete;

private:
    wxDC& m_target;
    CRect m_rect;
    wxBitmap m_bitmap;
};

class CTabButton : public CToolTipButton {
public:
    static constexpr int kStateImages = 8;
    static constexpr COLORREF kTransparent = RGB(255, 0, 255);

    CTabButton() = default;

    // Loads the strip (a relative path is taken below the program's folder)
    // and cuts the state images for a button of width x height. False when
    // the picture cannot be loaded or an image cannot be cut.
    bool LoadStripFromFile(void* instance, const std::wstring& path, int frames, int top, int bottom, int left,
                           int right, int width, int height);
    // The same from a bitmap resource of the program, which the resource
    // provider supplies; false without one.
    bool LoadStripFromResource(UINT resourceId, int frames, int top, int bottom, int left, int right, int width,
                               int height);
    bool LoadStrip(const wxImage& strip, int frames, int top, int bottom, int left, int right, int width, int height);

    using ResourceProvider = std::function<std::optional<wxImage>(UINT id)>;
    static void SetResourceProvider(ResourceProvider provider);

    void SetChecked(bool checked);
    bool IsChecked() const { return m_checked; }
    bool IsHovering() const { return m_hovering; }
    bool AreImagesReady() const { return m_ready; }
    // A state image as cut (transparent colour still in it); null when
    // that frame is not in the strip.
    const wxImage* GetStateImage(int index) const;
    const CTabMargins& GetMargins() const { return m_margins; }
    CSize GetButtonSize() const { return m_size; }

protected:
    void DrawItem(wxDC& dc, const CRect& client, const CButtonDrawState& state) override;
    void OnButtonMouseMove(wxMouseEvent& ev) override;
    void OnButtonMouseLeave(wxMouseEvent& ev) override;

private:
    void DrawImage(wxDC& dc, int index) const;

    std::array<wxImage, kStateImages> m_images;
    std::array<wxBitmap, kStateImages> m_bitmaps;
    std::wstring m_stripFile;
    UINT m_stripResource = 0;
    int m_frames = 0;
    CTabMargins m_margins;
    CSize m_size;
    bool m_ready = false;
    bool m_hovering = false;
    bool m_tracking = false;
    bool m_checked = false;
};
