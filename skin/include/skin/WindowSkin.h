#pragma once
// A window skin: the frame of a top-level dialog cut from pieces of one
// bitmap (corners, edges, a caption band with its text, caption buttons with
// hover and pressed pictures), a window shape and a client-area background.
// Each "windowSkin" element of a skin file becomes one; windows find it by a
// target name. The geometry and the caption-button logic need no display;
// Paint draws with wx.
//
// Threads: user-interface thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/image.h>

#include "skin/KVSkinExport.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

class CXMLElement;

// The caption-button state of one window. Each window keeps its own, so a
// button lit in one window does not light in another that uses the same
// window skin.
struct CWindowSkinState {
    int hot = -1;      // anchor code 1..4 or -1
    int pressed = -1;  // anchor code 1..4 or -1
};

// The shape of a window, one flag per pixel of (W + 1) × (H + 1).
struct KVSKIN_API CRegionMask {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> bits;
    bool Contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && bits[static_cast<size_t>(y * width + x)] != 0;
    }
    // Rectangles (runs of set pixels per row) that make up the mask.
    std::vector<CRect> Runs() const;
};

class KVSKIN_API CWindowSkin {
public:
    enum Part {
        TopLeft, Top, TopRight, TopLeftIA, TopIA, TopRightIA,
        LeftTop, Left, LeftBottom, RightTop, Right, RightBottom,
        BottomLeft, Bottom, BottomRight,
        System, SystemHover, SystemDown,
        Minimise, MinimiseHover, MinimiseDown,
        Maximise, MaximiseHover, MaximiseDown,
        Close, CloseHover, CloseDown,
        PartCount
    };
    enum Anchor { AnchorIcon, AnchorSystem, AnchorMinimise, AnchorMaximise, AnchorClose, AnchorCount };
    enum Align { AlignLeft, AlignCenter, AlignRight };

    struct PartInfo {
        bool present = false;
        bool stretch = false;
        CRect source;
    };
    struct AnchorInfo {
        bool present = false;
        CRect rect;
    };
    struct Shape {
        bool hasGeometry = false;
        CRect rect;  // left, top, right, bottom as written
        std::wstring type;     // lower case
        CSize size;            // corner ellipse of a round rectangle
        std::wstring combine;  // lower case
    };
    struct Caption {
        bool present = false;
        CRect rect;
        std::optional<CFontSpec> font;  // none: the system caption font
        COLORREF active = RGB(255, 255, 255);
        COLORREF inactive = RGB(128, 128, 128);
        COLORREF outline = CLR_NONE;
        COLORREF shadow = CLR_NONE;
        bool caps = false;
        Align align = AlignLeft;
    };

    // What a press on the frame asks the window to do.
    enum class Press { NotHandled, Handled, TrackSystemMenu };

    CWindowSkin() = default;
    CWindowSkin(const CWindowSkin&) = delete;
    CWindowSkin& operator=(const CWindowSkin&) = delete;

    static const wchar_t* PartName(int part);
    static int PartFromName(const std::wstring& name);  // -1 when unknown
    static int AnchorFromName(const std::wstring& name);

    // Reads a "windowSkin" element; pictures are read from skinFolder. False
    // when the element has no main image that loads: the skin is unusable.
    bool Parse(const CXMLElement& element, const std::wstring& skinFolder);

    const std::vector<std::wstring>& GetTargets() const { return m_targets; }
    bool Serves(const std::wstring& name) const;

    // Frame sizes: left, top (the caption band), right and bottom.
    CRect GetFrameSizes() const;
    CRect WindowToClient(const CRect& window) const;
    CRect ClientToWindow(const CRect& client) const;
    // An anchor's rectangle in a window of that size (negative coordinates
    // count from the far edge); none when the skin does not define it.
    std::optional<CRect> AnchorRect(int anchor, CSize window) const;
    // The caption text area in a window of that size.
    CRect CaptionTextRect(CSize window) const;
    // x of caption text of that width for the caption's alignment.
    int CaptionTextX(const CRect& area, int textWidth) const;

    int HitTest(const CRect& windowScreen, CPoint screen, bool sizable, bool maximised) const;

    // Caption-button tracking; true when the band must be repainted.
    bool NcMouseMove(CWindowSkinState& state, int hit, bool leftButtonDown) const;
    Press NcLButtonDown(CWindowSkinState& state, int hit) const;
    // The system command the release asks for (0 for none).
    UINT NcLButtonUp(CWindowSkinState& state, bool maximised) const;
    // SC_CLOSE for a double click on the system button, else 0 (not handled).
    UINT NcLButtonDblClk(int hit) const;
    // After the system menu was tracked: the command to post (0 for none).
    UINT SystemMenuClosed(CWindowSkinState& state, UINT chosen, std::uint32_t openMs, bool cursorOnSystem) const;

    // The window shape for a window of W × H; none when the skin has no region.
    std::optional<CRegionMask> BuildRegion(CSize window) const;
    bool HasRegion() const { return m_hasRegion; }

    // Paints the frame; bandOnly paints the caption band alone.
    void Paint(wxDC& dc, CSize window, bool active, bool bandOnly, const std::wstring& text, const wxImage* icon,
               const CWindowSkinState& state) const;
    // Tiles the background image over the client area; false without one.
    bool EraseBackground(wxDC& dc, const CRect& client) const;

    const PartInfo& GetPart(int part) const { return m_parts[part]; }
    const AnchorInfo& GetAnchor(int anchor) const { return m_anchors[anchor]; }
    const Caption& GetCaption() const { return m_caption; }
    const CRect& GetResizeBorder() const { return m_resizeBorder; }
    const CBitmap* GetMainImage() const { return m_image.get(); }
    const CBitmap* GetBackgroundImage() const { return m_background.get(); }
    const CBitmap* GetAlphaImage() const { return m_alpha.get(); }
    const std::optional<CRect>& GetMaximiseCrop() const { return m_maximiseCrop; }
    const std::optional<CSize>& GetMinimumSize() const { return m_minimumSize; }

private:
    void ParseCaption(const CXMLElement& el);
    void ParseRegion(const CXMLElement& el);
    void DrawPart(wxDC& dc, int part, const CRect& dst) const;
    int BandHeight() const;

    std::vector<std::wstring> m_targets;
    std::unique_ptr<CBitmap> m_image;
    std::unique_ptr<CBitmap> m_background;
    std::unique_ptr<CBitmap> m_alpha;
    PartInfo m_parts[PartCount];
    AnchorInfo m_anchors[AnchorCount];
    std::map<std::wstring, PartInfo> m_extraParts;
    std::map<std::wstring, CRect> m_extraAnchors;
    bool m_hasRegion = false;
    std::vector<Shape> m_shapes;
    Caption m_caption;
    CRect m_resizeBorder{SM_CXFRAME, SM_CXFRAME, SM_CXFRAME, SM_CXFRAME};
    std::optional<CRect> m_maximiseCrop;
    std::optional<CSize> m_minimumSize;
};

// Geometry values of skin files: "rect" (x, y, w, h) is read first, "point"
// (x, y) when "rect" is absent or empty. The result spans x..x+w, y..y+h.
KVSKIN_API std::optional<CRect> ReadSkinGeometry(const CXMLElement& el);
// A six-hex-digit colour RRGGBB as a COLORREF; none for any other form.
KVSKIN_API std::optional<COLORREF> ParseSkinColour(const std::wstring& text);
