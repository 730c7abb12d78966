/*
 * Paints a tree control itself: each paint event draws the background and then the visible rows
 * into one buffered DC. The underlying wxTreeCtrl still owns the items, selection and scrolling,
 * and the drawing code asks it for row rectangles on each pass. The setters store a value and
 * request a repaint, so they can be called in any order. Gradient colours are looked up by key
 * while painting.
 */
#include "skin/SkinTree.h"

#include <wx/dcbuffer.h>

#include "skin/SkinResources.h"

namespace {

COLORREF Colour(const wchar_t* key)
{
    return SkinResources().GetColour(key);
}

}  // namespace

CSkinTree::CSkinTree(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, (style | wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_FULL_ROW_HIGHLIGHT) & ~wxTR_LINES_AT_ROOT)
{
    // wxAutoBufferedPaintDC needs this style. It also stops the background being erased before
    // OnPaint, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CSkinTree::OnPaint, this);
    // Expanding or collapsing moves the rows below, and selection changes bands and text colours,
    // so the whole client area is repainted. Skip() lets other handlers see the event.
    auto redraw = [this](wxTreeEvent& ev) {
        Refresh(false);
        ev.Skip();
    };
    Bind(wxEVT_TREE_ITEM_EXPANDED, redraw);
    Bind(wxEVT_TREE_ITEM_COLLAPSED, redraw);
    Bind(wxEVT_TREE_SEL_CHANGED, redraw);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, [this](wxScrollWinEvent& ev) {
        Refresh(false);
        ev.Skip();
    });
}

void CSkinTree::SetBkMode(BkMode mode)
{
    m_mode = mode;
    Refresh(false);
}

void CSkinTree::SetBitmapTiledMode(bool tiled)
{
    m_tiled = tiled;
    Refresh(false);
}

void CSkinTree::SetGradientHorz(bool horizontal)
{
    m_horizontal = horizontal;
    Refresh(false);
}

void CSkinTree::SetBackgroundBitmap(std::unique_ptr<CBitmap> bitmap)
{
    m_bitmap = std::move(bitmap);
    Refresh(false);
}

bool CSkinTree::IsGroupItem(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return false;
    const wxTreeItemId parent = GetItemParent(item);
    // With the root hidden, its direct children count as groups even when they have no children.
    return ItemHasChildren(item) || !parent.IsOk() || (HasFlag(wxTR_HIDE_ROOT) && parent == GetRootItem());
}

bool CSkinTree::ItemIsVisible(const wxTreeItemId& item) const
{
    return item.IsOk() && IsVisible(item);
}

void CSkinTree::DrawBackGround(wxDC& dc)
{
    const wxSize s = GetClientSize();
    const CRect client(0, 0, s.x, s.y);
    // Bitmap mode without a usable bitmap falls through to the gradient at the end.
    if (m_mode == BkBitmap && m_bitmap && m_bitmap->IsOk()) {
        if (m_tiled)
            CSkinResources::DrawWatermark(&dc, &client, m_bitmap.get(), 0, 0);
        else
            DrawBitmapPart(dc, *m_bitmap, CRect(0, 0, m_bitmap->Width(), m_bitmap->Height()), client, true);
        return;
    }
    if (m_mode == BkPlain) {
        FillSolidRect(dc, client, FromWx(GetBackgroundColour()));
        return;
    }
    GradientFill(dc, client, Colour(L"system.back.normal"), Colour(L"system.back.selected"), m_horizontal);
}

void CSkinTree::DrawItems(wxDC& dc)
{
    const wxSize s = GetClientSize();
    const bool focus = HasFocus() || m_showSelAlways;
    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Caps the walk at one step more than the item count, so the loop ends even if GetNextVisible
    // keeps returning items.
    const int limit = static_cast<int>(GetCount()) + 1;
    int drawn = 0;
    for (wxTreeItemId item = GetFirstVisibleItem(); item.IsOk() && drawn < limit; item = GetNextVisible(item), ++drawn) {
        wxRect text;
        if (!GetBoundingRect(item, text, true))
            continue;
        if (text.y > s.y)
            break;
        const bool group = IsGroupItem(item);
        const bool selected = focus && IsSelected(item);
        COLORREF textColour = FromWx(GetForegroundColour());
        if (group || selected) {
            // A group's band starts at the left edge, a leaf's at its text; both reach the right
            // edge.
            const CRect band(group ? 0 : text.x, text.y, s.x, text.y + text.height);
            if (selected) {
                GradientFill(dc, band, Colour(L"system.back.selected"), Colour(L"system.back.checked.selected"), true);
                textColour = RGB(0, 0, 255);
            } else {
                GradientFill(dc, band, Colour(L"system.back.normal"), Colour(L"system.back.selected"), true);
            }
        }
        if (selected && !group)
            textColour = RGB(255, 0, 0);
        if (m_imagesEx) {
            // A negative index means no image. The icon sits in the 16 pixels left of the text,
            // centred vertically: a 20 pixel row puts it 2 pixels down.
            const int image = GetItemImage(item);
            if (image >= 0 && image < m_imagesEx->GetImageCount())
                m_imagesEx->Draw(image, dc, text.x - 16, text.y + (text.height - 16) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
        }
        dc.SetTextForeground(ToWx(textColour));
        dc.SetClippingRegion(wxRect(text.x, text.y, std::max(0, s.x - text.x), text.height));
        dc.DrawText(GetItemText(item), text.x + 4, text.y + 2);
        dc.DestroyClippingRegion();
        if (m_imagesEx)
            DrawTreeItem(dc, item, CRect(text.x, text.y, text.x + text.width, text.y + text.height));
    }
}

// Draws nothing here. DrawItems calls it after a row's text, and just while m_imagesEx is set.
void CSkinTree::DrawTreeItem(wxDC&, const wxTreeItemId&, const CRect&) {}

void CSkinTree::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawBackGround(dc);
    DrawItems(dc);
}
