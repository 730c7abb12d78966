#pragma once
// A tree that paints itself completely: a background (the skin's gradient,
// a bitmap tiled or stretched, or a plain colour), bands behind group and
// selected items, their texts and optional icons, through an off-screen
// buffer. It draws neither lines nor expand buttons. wx's tree on GTK is
// its own generic control; this class replaces only its painting.
//
// Threads: user-interface thread only.
#include <memory>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "skin/KVSkinExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class KVSKIN_API CSkinTree : public wxTreeCtrl {
public:
    enum BkMode { BkBitmap = 0, BkGradient = 1, BkPlain = 2 };

    CSkinTree(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
              long style = wxTR_DEFAULT_STYLE);

    void SetBkMode(BkMode mode);
    BkMode GetBkMode() const { return m_mode; }
    void SetBitmapTiledMode(bool tiled);
    bool GetBitmapTiledMode() const { return m_tiled; }
    void SetGradientHorz(bool horizontal);
    bool GetGradientHorz() const { return m_horizontal; }
    // The background picture (the previous one is freed).
    void SetBackgroundBitmap(std::unique_ptr<CBitmap> bitmap);
    void SetImageListEx(wxImageList* list) { m_imagesEx = list; Refresh(false); }
    bool ItemIsVisible(const wxTreeItemId& item) const;
    // Selected items show their selection without the focus too.
    void SetShowSelAlways(bool on) { m_showSelAlways = on; Refresh(false); }

    // A group item has children or no parent.
    bool IsGroupItem(const wxTreeItemId& item) const;

    void DrawBackGround(wxDC& dc);
    void DrawItems(wxDC& dc);

protected:
    // Called after each item's text while an extra image list is set.
    virtual void DrawTreeItem(wxDC& dc, const wxTreeItemId& item, const CRect& rect);

private:
    void OnPaint(wxPaintEvent& ev);

    BkMode m_mode = BkGradient;
    bool m_tiled = false;
    bool m_horizontal = true;
    std::unique_ptr<CBitmap> m_bitmap;
    wxImageList* m_imagesEx = nullptr;  // not owned
    bool m_showSelAlways = false;
};
