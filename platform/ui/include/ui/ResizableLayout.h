#pragma once
// Anchoring of child windows in a resizable container. An anchor is a pair of
// percentages of the container's size: each corner of the child keeps its
// distance to the point at that percentage, so (0,0) keeps a corner fixed to
// the top left and (100,100) makes it follow the bottom right. A bottom-right
// anchor of NOANCHOR repeats the top-left one, which keeps the child's size.
#include <vector>

#include "ui/KVUiExport.h"
#include "ui/WinTypes.h"


#include <wx/weakref.h>
#include <wx/window.h>

inline constexpr CSize TOP_LEFT(0, 0);
inline constexpr CSize TOP_CENTER(50, 0);
inline constexpr CSize TOP_RIGHT(100, 0);
inline constexpr CSize MIDDLE_LEFT(0, 50);
inline constexpr CSize MIDDLE_CENTER(50, 50);
inline constexpr CSize MIDDLE_RIGHT(100, 50);
inline constexpr CSize BOTTOM_LEFT(0, 100);
inline constexpr CSize BOTTOM_CENTER(50, 100);
inline constexpr CSize BOTTOM_RIGHT(100, 100);
inline constexpr CSize NOANCHOR(-1, -1);

// Where a child that sat at `original` in a container of `originalClient`
// goes when the container becomes `client`.
KVUI_API CRect AnchoredRect(const CRect& original, CSize originalClient, CSize topLeft, CSize bottomRight, CSize client);

class KVUI_API CResizableLayout {
public:
    virtual ~CResizableLayout() = default;

    // The child's current position and the container's current size are the
    // reference the anchors keep.
    void AddAnchor(wxWindow* child, CSize topLeft, CSize bottomRight = NOANCHOR);
    void AddAnchor(UINT id, CSize topLeft, CSize bottomRight = NOANCHOR);
    void RemoveAnchor(wxWindow* child);
    void RemoveAllAnchors() { m_anchors.clear(); }
    // Moves every anchored child for the container's present size.
    void ArrangeLayout();

protected:
    // The window whose children are anchored.
    virtual wxWindow* GetResizableWnd() const = 0;

private:
    struct Anchor {
        wxWeakRef<wxWindow> child;  // a child destroyed meanwhile is skipped
        CSize topLeft;
        CSize bottomRight;
        CRect original;
        CSize originalClient;
    };
    std::vector<Anchor> m_anchors;
};
