/*
 * Moves and resizes child windows with their parent. AddAnchor records a child's rectangle and the
 * parent's client size at that moment; ArrangeLayout later computes each place from that record
 * and the current client size. Anchors are percentages of the client area, so children must be at
 * their designed places when anchored.
 */
#include "ui/ResizableLayout.h"

#include <algorithm>

#include <wx/window.h>

CRect AnchoredRect(const CRect& original, CSize originalClient, CSize topLeft, CSize bottomRight, CSize client)
{
    // With one anchor for both corners, they move together and the size stays fixed.
    if (bottomRight == NOANCHOR)
        bottomRight = topLeft;
    // The margins are taken once, from the sizes the child was anchored at,
    // so rounding never accumulates over many resizes.
    const int ml = original.left - originalClient.cx * topLeft.cx / 100;
    const int mt = original.top - originalClient.cy * topLeft.cy / 100;
    // A right edge at 190 in a client 200 wide, anchored at 100, has margin -10; at width 300 it
    // lands on 290.
    const int mr = original.right - originalClient.cx * bottomRight.cx / 100;
    const int mb = original.bottom - originalClient.cy * bottomRight.cy / 100;
    return CRect(client.cx * topLeft.cx / 100 + ml, client.cy * topLeft.cy / 100 + mt,
                 client.cx * bottomRight.cx / 100 + mr, client.cy * bottomRight.cy / 100 + mb);
}

void CResizableLayout::AddAnchor(wxWindow* child, CSize topLeft, CSize bottomRight)
{
    wxWindow* parent = GetResizableWnd();
    if (!child || !parent)
        return;
    // Anchoring a child again replaces its record instead of adding a second one.
    RemoveAnchor(child);
    const wxRect r = child->GetRect();
    const wxSize c = parent->GetClientSize();
    m_anchors.push_back({child, topLeft, bottomRight, CRect(r.x, r.y, r.x + r.width, r.y + r.height), CSize(c.x, c.y)});
}

void CResizableLayout::AddAnchor(UINT id, CSize topLeft, CSize bottomRight)
{
    if (wxWindow* parent = GetResizableWnd())
        AddAnchor(parent->FindWindow(static_cast<long>(id)), topLeft, bottomRight);
}

void CResizableLayout::RemoveAnchor(wxWindow* child)
{
    // Records whose child window no longer exists are dropped too.
    m_anchors.erase(std::remove_if(m_anchors.begin(), m_anchors.end(), [child](const Anchor& a) { return !a.child || a.child.get() == child; }),
                    m_anchors.end());
}

void CResizableLayout::ArrangeLayout()
{
    wxWindow* parent = GetResizableWnd();
    if (!parent)
        return;
    const wxSize c = parent->GetClientSize();
    for (const auto& a : m_anchors) {
        if (!a.child)
            continue;
        CRect r = AnchoredRect(a.original, a.originalClient, a.topLeft, a.bottomRight, CSize(c.x, c.y));
        // A small parent can push the edges past each other, so sizes stop at 0. The flag makes -1
        // a real coordinate, not "leave unchanged".
        a.child->SetSize(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()), wxSIZE_ALLOW_MINUS_ONE);
    }
    parent->Refresh(false);
}
