/*
 * Reads a window skin from XML, then uses it to lay out, hit-test, shape and paint a custom window
 * frame. Parse has to run first, since it fills the parts, anchors, caption, shapes and images
 * that the layout, mouse and drawing methods read. A part is a rectangle in the skin image, while
 * an anchor is a place in the window. HitTest turns a screen point into a hit code, the mouse
 * methods turn hit codes into changes of a state object owned by the caller, and Paint picks
 * button pictures from that state. System commands are returned to the caller, not carried out
 * here.
 */
#include "skin/WindowSkin.h"

#include <cmath>
#include <cwctype>

#include "skin/SkinResources.h"
#include "skin/XMLElement.h"

namespace {

// The order must match the part constants, because PartFromName returns the position in this table
// as the part index. Each button also needs its normal, hover and down entries side by side: Paint
// adds 1 or 2 to reach the other pictures.
const wchar_t* const kPartNames[CWindowSkin::PartCount] = {
    L"TopLeft", L"Top", L"TopRight", L"TopLeftIA", L"TopIA", L"TopRightIA",
    L"LeftTop", L"Left", L"LeftBottom", L"RightTop", L"Right", L"RightBottom",
    L"BottomLeft", L"Bottom", L"BottomRight",
    L"System", L"SystemHover", L"SystemDown",
    L"Minimise", L"MinimiseHover", L"MinimiseDown",
    L"Maximise", L"MaximiseHover", L"MaximiseDown",
    L"Close", L"CloseHover", L"CloseDown",
};
// Must stay in the order of the anchor constants, since AnchorFromName returns the index found
// here.
const wchar_t* const kAnchorNames[CWindowSkin::AnchorCount] = {L"Icon", L"System", L"Minimise", L"Maximise", L"Close"};

// Reads up to n integers separated by commas; missing ones stay 0.
std::vector<int> ReadInts(const std::wstring& text, size_t n)
{
    // The result has n entries whatever the text holds, so callers can index it without checking.
    // Text that is not a number also gives 0: "10,,30" read with n = 3 becomes 10, 0, 30.
    std::vector<int> out(n, 0);
    size_t pos = 0;
    for (size_t i = 0; i < n && pos <= text.size(); ++i) {
        size_t comma = text.find(L',', pos);
        std::wstring piece = text.substr(pos, comma == std::wstring::npos ? std::wstring::npos : comma - pos);
        wchar_t* end = nullptr;
        out[i] = static_cast<int>(std::wcstol(piece.c_str(), &end, 10));
        if (comma == std::wstring::npos)
            break;
        pos = comma + 1;
    }
    return out;
}

// Maps a hit code to the button it belongs to. The -1 for other codes is the same value that
// CWindowSkinState uses for no button.
int AnchorForHit(int hit)
{
    switch (hit) {
    case HTSYSMENU: return CWindowSkin::AnchorSystem;
    case HTMINBUTTON: return CWindowSkin::AnchorMinimise;
    case HTMAXBUTTON: return CWindowSkin::AnchorMaximise;
    case HTCLOSE: return CWindowSkin::AnchorClose;
    default: return -1;
    }
}

// A negative left or top is measured from the right or bottom edge of the window. The whole
// rectangle moves, so its size stays the same: left -30 and right -10 in a window 200 wide become
// 170 and 190.
CRect Positioned(const CRect& r, CSize window)
{
    CRect out = r;
    if (r.left < 0)
        out.OffsetRect(window.cx, 0);
    if (r.top < 0)
        out.OffsetRect(0, window.cy);
    return out;
}

// "color" then "colour": the later valid one wins.
void ReadColourPair(const CXMLElement& el, const wchar_t* a, const wchar_t* b, COLORREF& target)
{
    if (auto c = ParseSkinColour(el.GetAttributeValue(a)))
        target = *c;
    if (auto c = ParseSkinColour(el.GetAttributeValue(b)))
        target = *c;
}

}  // namespace

// A "rect" attribute is read as x, y, width, height, so "10,5,20,8" gives the edges 10, 5, 30, 13.
// It takes precedence over "point", which yields a rectangle of zero size. An empty result means
// that neither attribute has text, which callers treat differently from a rectangle of zeros.
std::optional<CRect> ReadSkinGeometry(const CXMLElement& el)
{
    const std::wstring rect = el.GetAttributeValue(L"rect");
    if (!rect.empty()) {
        auto v = ReadInts(rect, 4);
        return CRect(v[0], v[1], v[0] + v[2], v[1] + v[3]);
    }
    const std::wstring point = el.GetAttributeValue(L"point");
    if (!point.empty()) {
        auto v = ReadInts(point, 2);
        return CRect(v[0], v[1], v[0], v[1]);
    }
    return std::nullopt;
}

// Accepts exactly six hexadecimal digits in red, green, blue order, in either case and without a
// prefix: "FF8000" gives RGB(255, 128, 0). Anything else returns an empty result, which lets
// ReadColourPair keep the colour it already has.
std::optional<COLORREF> ParseSkinColour(const std::wstring& text)
{
    if (text.size() != 6)
        return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        int byte = 0;
        for (int k = 0; k < 2; ++k) {
            const wchar_t ch = text[static_cast<size_t>(2 * i + k)];
            int d;
            if (ch >= L'0' && ch <= L'9')
                d = ch - L'0';
            else if (ch >= L'a' && ch <= L'f')
                d = ch - L'a' + 10;
            else if (ch >= L'A' && ch <= L'F')
                d = ch - L'A' + 10;
            else
                return std::nullopt;
            byte = byte * 16 + d;
        }
        v[i] = byte;
    }
    return RGB(v[0], v[1], v[2]);
}

// Turns the mask into rectangles one pixel high, row by row from the top. Right and bottom edges
// are exclusive: pixels 3 to 5 set in row 2 give the rectangle 3, 2, 6, 3. Runs on neighbouring
// rows are not merged, and an empty mask gives an empty list.
std::vector<CRect> CRegionMask::Runs() const
{
    std::vector<CRect> runs;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            while (x < width && !Contains(x, y))
                ++x;
            const int start = x;
            while (x < width && Contains(x, y))
                ++x;
            // A row that ends in unset pixels leaves x equal to start, and no run must be added
            // for it.
            if (x > start)
                runs.emplace_back(start, y, x, y + 1);
        }
    }
    return runs;
}

const wchar_t* CWindowSkin::PartName(int part)
{
    return part >= 0 && part < PartCount ? kPartNames[part] : L"";
}

// Ignores case. The -1 for an unknown name tells Parse to file the part under its own name in
// m_extraParts.
int CWindowSkin::PartFromName(const std::wstring& name)
{
    const std::wstring lower = XmlLower(name);
    for (int i = 0; i < PartCount; ++i) {
        if (lower == XmlLower(kPartNames[i]))
            return i;
    }
    return -1;
}

int CWindowSkin::AnchorFromName(const std::wstring& name)
{
    const std::wstring lower = XmlLower(name);
    for (int i = 0; i < AnchorCount; ++i) {
        if (lower == XmlLower(kAnchorNames[i]))
            return i;
    }
    return -1;
}

// Returns true when a main image has been loaded. An image element with no path, or one that fails
// to load, ends parsing at once with false, and whatever was read before it stays in the members.
// Results are added to existing ones: targets accumulate, while a repeated part, anchor or image
// replaces the earlier one.
bool CWindowSkin::Parse(const CXMLElement& element, const std::wstring& skinFolder)
{
    for (const auto& child : element.GetElements()) {
        const CXMLElement& el = *child;
        if (el.IsNamed(L"target")) {
            const std::wstring name = el.GetAttributeValue(L"window");
            if (!name.empty())
                m_targets.push_back(name);
        } else if (el.IsNamed(L"parts")) {
            for (const auto& p : el.GetElements()) {
                if (!p->IsNamed(L"part"))
                    continue;
                auto geom = ReadSkinGeometry(*p);
                if (!geom)
                    continue;
                // A part given as a point has no size, so it is widened to a single pixel that can
                // be stretched or tiled.
                if (geom->Width() == 0)
                    geom->right = geom->left + 1;
                if (geom->Height() == 0)
                    geom->bottom = geom->top + 1;
                PartInfo info;
                info.present = true;
                info.stretch = XmlLower(p->GetAttributeValue(L"mode")) == L"stretch";
                info.source = *geom;
                const std::wstring name = p->GetAttributeValue(L"name");
                // Known names go to the fixed array that painting uses. Other names are kept with
                // their original spelling.
                const int index = PartFromName(name);
                if (index >= 0)
                    m_parts[index] = info;
                else
                    m_extraParts[name] = info;
            }
        } else if (el.IsNamed(L"anchors")) {
            for (const auto& a : el.GetElements()) {
                if (!a->IsNamed(L"anchor"))
                    continue;
                auto geom = ReadSkinGeometry(*a);
                // Unlike parts, anchors may stay at zero size. Such an anchor still gives a
                // drawing position, but PtInRect never matches an empty rectangle, so it cannot be
                // clicked.
                if (!geom)
                    continue;
                const std::wstring name = a->GetAttributeValue(L"name");
                const int index = AnchorFromName(name);
                if (index >= 0)
                    m_anchors[index] = AnchorInfo{true, *geom};
                else
                    m_extraAnchors[name] = *geom;
            }
        } else if (el.IsNamed(L"region")) {
            ParseRegion(el);
        } else if (el.IsNamed(L"caption")) {
            ParseCaption(el);
        } else if (el.IsNamed(L"image")) {
            const std::wstring path = el.GetAttributeValue(L"path");
            if (path.empty())
                return false;
            // The path is appended directly, so skinFolder must already end with a separator
            // unless the path starts with one.
            auto bmp = CBitmap::FromFile(skinFolder + path);
            if (!bmp)
                return false;
            const std::wstring type = XmlLower(el.GetAttributeValue(L"type"));
            // A type that is neither a watermark nor alpha, including a missing one, makes this
            // the main image from which the parts are cut.
            if (type == L"watermark" || type == L"water")
                m_background = std::move(bmp);
            else if (type == L"alpha")
                m_alpha = std::move(bmp);
            else
                m_image = std::move(bmp);
        } else if (el.IsNamed(L"maximiseCrop")) {
            m_maximiseCrop = ReadSkinGeometry(el);
        } else if (el.IsNamed(L"resizeBorder")) {
            // These four numbers are border thicknesses in the order left, top, right, bottom, not
            // a position and size. Missing ones are 0, which turns off resizing by that border.
            auto v = ReadInts(el.GetAttributeValue(L"rect"), 4);
            m_resizeBorder = CRect(v[0], v[1], v[2], v[3]);
        } else if (el.IsNamed(L"minimumSize")) {
            m_minimumSize = CSize(static_cast<int>(std::wcstol(el.GetAttributeValue(L"width").c_str(), nullptr, 10)),
                                  static_cast<int>(std::wcstol(el.GetAttributeValue(L"height").c_str(), nullptr, 10)));
        }
    }
    return m_image != nullptr;
}

// Geometry, font and colours are read independently. Without geometry the caption stays marked as
// absent and Paint draws no text, even if a font or colours were given.
void CWindowSkin::ParseCaption(const CXMLElement& el)
{
    if (auto geom = ReadSkinGeometry(el)) {
        m_caption.present = true;
        m_caption.rect = *geom;
    }
    const std::wstring face = el.GetAttributeValue(L"fontface");
    if (!face.empty()) {
        CFontSpec spec;
        spec.face = face;
        const std::wstring size = el.GetAttributeValue(L"fontsize", L"13");
        const long n = std::wcstol(size.c_str(), nullptr, 10);
        // A size with "pt" counts tenths of a point: "90pt" is 9 points, and 9 * 96 / 72 gives 12
        // pixels. A plain number is taken as pixels.
        if (size.find(L"pt") != std::wstring::npos)
            spec.pixelHeight = static_cast<int>(std::lround(n / 10.0 * 96.0 / 72.0));  // tenths of a point at 96 dpi
        else
            spec.pixelHeight = static_cast<int>(n);
        // Zero, negative or unreadable sizes fall back to the same 13 pixels that a missing
        // attribute gives.
        if (spec.pixelHeight <= 0)
            spec.pixelHeight = 13;
        // Accepts the two words or a number. Anything that does not give a positive number ends up
        // as 700.
        const std::wstring weight = XmlLower(el.GetAttributeValue(L"fontweight", L"700"));
        if (weight == L"bold")
            spec.weight = 700;
        else if (weight == L"normal")
            spec.weight = 400;
        else
            spec.weight = static_cast<int>(std::wcstol(weight.c_str(), nullptr, 10));
        if (spec.weight <= 0)
            spec.weight = 700;
        m_caption.font = spec;
    }
    ReadColourPair(el, L"color", L"colour", m_caption.active);
    ReadColourPair(el, L"inactivecolor", L"inactivecolour", m_caption.inactive);
    ReadColourPair(el, L"outlinecolor", L"outlinecolour", m_caption.outline);
    ReadColourPair(el, L"shadowcolor", L"shadowcolour", m_caption.shadow);
    // Any text in the attribute turns capitals on, whatever it says.
    m_caption.caps = !el.GetAttributeValue(L"caps").empty();
    // Compared with case, unlike the font weight. Other values leave the alignment as it was.
    const std::wstring align = el.GetAttributeValue(L"align");
    if (align == L"left")
        m_caption.align = AlignLeft;
    else if (align == L"center")
        m_caption.align = AlignCenter;
    else if (align == L"right")
        m_caption.align = AlignRight;
}

// Each region element discards the shapes of the one before, so the last one counts. The order of
// the shapes is kept because BuildRegion combines them one after another.
void CWindowSkin::ParseRegion(const CXMLElement& el)
{
    m_hasRegion = true;
    m_shapes.clear();
    for (const auto& s : el.GetElements()) {
        if (!s->IsNamed(L"shape"))
            continue;
        Shape shape;
        std::wstring nums = s->GetAttributeValue(L"rect");
        if (!nums.empty()) {
            auto v = ReadInts(nums, 4);
            shape.hasGeometry = true;
            // Here the four numbers are left, top, right and bottom edges, unlike
            // ReadSkinGeometry, where the last two are width and height. Negative values are kept
            // and resolved in BuildRegion, once the window size is known.
            shape.rect = CRect(v[0], v[1], v[2], v[3]);
        } else if (!(nums = s->GetAttributeValue(L"point")).empty()) {
            auto v = ReadInts(nums, 2);
            shape.hasGeometry = true;
            shape.rect = CRect(v[0], v[1], v[0], v[1]);
        }
        shape.type = XmlLower(s->GetAttributeValue(L"type"));
        auto size = ReadInts(s->GetAttributeValue(L"size"), 2);
        shape.size = CSize(size[0], size[1]);
        shape.combine = XmlLower(s->GetAttributeValue(L"combine"));
        m_shapes.push_back(shape);
    }
}

// The comparison is exact, including case. A skin without targets serves no window.
bool CWindowSkin::Serves(const std::wstring& name) const
{
    for (const auto& t : m_targets) {
        if (t == name)
            return true;
    }
    return false;
}

// Height of the title band, taken from the tallest of the three active top parts. The inactive
// variants are not counted, so the band and the client area keep their size when the window loses
// activation. It is 0 when none of the three is present.
int CWindowSkin::BandHeight() const
{
    int top = 0;
    for (int p : {TopLeft, Top, TopRight}) {
        if (m_parts[p].present)
            top = std::max(top, m_parts[p].source.Height());
    }
    return top;
}

// The rectangle carries four border thicknesses, not a position. The sides come from the Left and
// Right parts alone; the bottom is the tallest of its three parts.
CRect CWindowSkin::GetFrameSizes() const
{
    int bottom = 0;
    for (int p : {BottomLeft, Bottom, BottomRight}) {
        if (m_parts[p].present)
            bottom = std::max(bottom, m_parts[p].source.Height());
    }
    return CRect(m_parts[Left].present ? m_parts[Left].source.Width() : 0, BandHeight(),
                 m_parts[Right].present ? m_parts[Right].source.Width() : 0, bottom);
}

// Shrinks the window by the frame thicknesses, and ClientToWindow undoes it. With a frame of 4,
// 25, 4, 4, a window of 0, 0, 300, 200 has the client area 4, 25, 296, 196.
CRect CWindowSkin::WindowToClient(const CRect& window) const
{
    const CRect f = GetFrameSizes();
    CRect r = window;
    r.DeflateRect(f.left, f.top, f.right, f.bottom);
    return r;
}

CRect CWindowSkin::ClientToWindow(const CRect& client) const
{
    const CRect f = GetFrameSizes();
    CRect r = client;
    r.InflateRect(f.left, f.top, f.right, f.bottom);
    return r;
}

// Gives the anchor's rectangle in window coordinates, or nothing for an absent anchor or an index
// out of range. HitTest and Paint both place the buttons through it, which keeps the clickable
// area and the picture at the same position.
std::optional<CRect> CWindowSkin::AnchorRect(int anchor, CSize window) const
{
    if (anchor < 0 || anchor >= AnchorCount || !m_anchors[anchor].present)
        return std::nullopt;
    return Positioned(m_anchors[anchor].rect, window);
}

// The skin supplies the left, top and bottom edges. The right edge is instead the start of the top
// right corner, so the text can grow with the window but stops before that corner.
CRect CWindowSkin::CaptionTextRect(CSize window) const
{
    int left = m_caption.rect.left;
    if (left < 0)
        left += window.cx;
    const int right = window.cx - (m_parts[TopRight].present ? m_parts[TopRight].source.Width() : 0);
    return CRect(left, m_caption.rect.top, right, m_caption.rect.bottom);
}

// The lower bound of left + 1 keeps the beginning of a long caption visible. In an area from 10 to
// 110, text 40 wide starts at 40 when centred and at 69 when aligned right; centred text 200 wide
// would start at -40 and is moved to 11.
int CWindowSkin::CaptionTextX(const CRect& area, int textWidth) const
{
    switch (m_caption.align) {
    case AlignCenter: return std::max(area.left + 1, (area.left + area.right) / 2 - textWidth / 2);
    case AlignRight: return std::max(area.left + 1, area.right - textWidth - 1);
    case AlignLeft: break;
    }
    return area.left + 1;
}

int CWindowSkin::HitTest(const CRect& windowScreen, CPoint screen, bool sizable, bool maximised) const
{
    const CSize size = windowScreen.Size();
    // Anchors and frame sizes are relative to the window, so the screen point is converted first.
    const CPoint p(screen.x - windowScreen.left, screen.y - windowScreen.top);
    static const struct { int anchor; int code; } kButtons[] = {
        {AnchorSystem, HTSYSMENU}, {AnchorMinimise, HTMINBUTTON}, {AnchorMaximise, HTMAXBUTTON}, {AnchorClose, HTCLOSE},
    };
    // Buttons are tested before the resize border, so a button that overlaps the border can still
    // be clicked.
    for (const auto& b : kButtons) {
        if (auto r = AnchorRect(b.anchor, size); r && r->PtInRect(p))
            return b.code;
    }
    if (sizable && !maximised) {
        const CRect& rb = m_resizeBorder;
        if (p.x >= size.cx - SM_CXSIZE && p.y >= size.cy - SM_CXSIZE)
            return HTBOTTOMRIGHT;
        // Each side strip also decides its two corners by height, so the top and bottom tests
        // further down see just the points between the sides.
        if (p.x < rb.left)
            return p.y < rb.top ? HTTOPLEFT : (p.y < size.cy - rb.bottom ? HTLEFT : HTBOTTOMLEFT);
        if (p.x >= size.cx - rb.right)
            return p.y < rb.top ? HTTOPRIGHT : (p.y < size.cy - rb.bottom ? HTRIGHT : HTBOTTOMRIGHT);
        if (p.y < rb.top)
            return HTTOP;
        if (p.y >= size.cy - rb.bottom)
            return HTBOTTOM;
    }
    // What remains is sorted by the frame: above the client area is caption, inside it is client,
    // and the left, right and bottom edges are plain border. A fixed or maximised window comes
    // here straight after the buttons.
    const CRect client = WindowToClient(CRect(0, 0, size.cx, size.cy));
    if (p.y < client.top)
        return HTCAPTION;
    if (client.PtInRect(p))
        return HTCLIENT;
    return HTBORDER;
}

// Updates the hot button and returns true if it changed, which tells the caller that the buttons
// look different.
bool CWindowSkin::NcMouseMove(CWindowSkinState& state, int hit, bool leftButtonDown) const
{
    int hot = AnchorForHit(hit);
    // While a button is held, no other button may light up. If the mouse button turns out to be
    // up, the press is dropped; the button now under the cursor stays unlit for this move and
    // becomes hot on the next one.
    if (state.pressed >= 0 && hot != state.pressed) {
        if (!leftButtonDown)
            state.pressed = -1;
        hot = -1;
    }
    const bool changed = hot != state.hot;
    state.hot = hot;
    return changed;
}

CWindowSkin::Press CWindowSkin::NcLButtonDown(CWindowSkinState& state, int hit) const
{
    const int anchor = AnchorForHit(hit);
    if (anchor < 0)
        return Press::NotHandled;
    // Both fields are set because Paint shows the down picture just when the button is hot and
    // pressed. The system button is reported separately so that the caller can open its menu, and
    // SystemMenuClosed then ends the press.
    state.pressed = state.hot = anchor;
    return anchor == AnchorSystem ? Press::TrackSystemMenu : Press::Handled;
}

// Returns the command of the pressed button if the cursor is still on it, otherwise 0. Dragging
// off before letting go therefore cancels the click, because NcMouseMove has cleared the hot
// button. The system button yields no command here. The state is reset in each case.
UINT CWindowSkin::NcLButtonUp(CWindowSkinState& state, bool maximised) const
{
    UINT command = 0;
    if (state.pressed >= 0 && state.pressed == state.hot) {
        switch (state.pressed) {
        case AnchorMinimise: command = SC_MINIMIZE; break;
        case AnchorMaximise: command = maximised ? SC_RESTORE : SC_MAXIMIZE; break;
        case AnchorClose: command = SC_CLOSE; break;
        default: break;
        }
    }
    state.pressed = state.hot = -1;
    return command;
}

UINT CWindowSkin::NcLButtonDblClk(int hit) const
{
    return hit == HTSYSMENU ? static_cast<UINT>(SC_CLOSE) : 0u;
}

// Ends the press begun by NcLButtonDown. A command chosen from the menu takes precedence over the
// timing test, however quickly it was picked.
UINT CWindowSkin::SystemMenuClosed(CWindowSkinState& state, UINT chosen, std::uint32_t openMs, bool cursorOnSystem) const
{
    state.pressed = state.hot = -1;
    if (chosen != 0)
        return chosen;
    // A second click on the system button within 300 ms closes the menu
    // without a choice: that is the double click that closes the window.
    if (openMs < 300 && cursorOnSystem)
        return SC_CLOSE;
    return 0;
}

// Builds the window shape as one byte per pixel by combining the shapes in order. The result is
// empty when the skin has no region element or no shape of a known type, which differs from a mask
// with no pixels set.
std::optional<CRegionMask> CWindowSkin::BuildRegion(CSize window) const
{
    if (!m_hasRegion)
        return std::nullopt;
    const int W = window.cx;
    const int H = window.cy;
    CRegionMask region;
    region.width = W + 1;
    region.height = H + 1;
    const size_t n = static_cast<size_t>(region.width) * static_cast<size_t>(region.height);
    bool made = false;
    for (const auto& s : m_shapes) {
        // A shape without coordinates covers the whole mask, which is one pixel larger than the
        // window in both directions.
        CRect r(0, 0, W + 1, H + 1);
        if (s.hasGeometry) {
            r = s.rect;
            // Negative edges count back from the far side, with -1 as the mask's own end: in a
            // window 100 wide the mask is 101 wide, and -1 becomes 101, an exclusive right edge.
            // The edges may come out reversed, so they are sorted afterwards.
            if (r.left < 0) r.left += W + 2;
            if (r.right < 0) r.right += W + 2;
            if (r.top < 0) r.top += H + 2;
            if (r.bottom < 0) r.bottom += H + 2;
        }
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        int kind;
        if (s.type == L"rectangle")
            kind = 0;
        else if (s.type == L"ellipse")
            kind = 1;
        else if (s.type == L"roundrect")
            kind = 2;
        else
            continue;
        int op;  // 0 and, 1 or, 2 xor, 3 copy, 4 diff
        // The first usable shape is copied whatever its combine value, as there is nothing yet to
        // combine it with. Later shapes with an unknown combine value are skipped.
        if (!made)
            op = 3;
        else if (s.combine == L"and")
            op = 0;
        else if (s.combine == L"or")
            op = 1;
        else if (s.combine == L"xor")
            op = 2;
        else if (s.combine == L"copy")
            op = 3;
        else if (s.combine == L"diff")
            op = 4;
        else
            continue;
        if (!made)
            region.bits.assign(n, 0);
        made = true;
        const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
        const double rx = r.Width() / 2.0, ry = r.Height() / 2.0;
        const double ex = s.size.cx / 2.0, ey = s.size.cy / 2.0;
        // Visits the whole mask and not just the shape's rectangle, because "and" and "copy" must
        // also clear pixels outside the shape.
        for (int y = 0; y < region.height; ++y) {
            for (int x = 0; x < region.width; ++x) {
                bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if (in && kind == 1) {
                    // Pixels are tested at their centres, hence the 0.5. An empty rectangle never
                    // gets here because "in" is already false, so rx and ry are not zero.
                    const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                    in = dx * dx + dy * dy <= 1.0;
                } else if (in && kind == 2 && ex > 0 && ey > 0) {
                    // The size is the full width and height of the corner ellipse, so ex and ey
                    // are its radii. dx and dy measure how far the pixel reaches into a corner
                    // zone and are 0 along the straight edges. With radii of 10, the corner pixel
                    // gives 0.95 twice, and the squares add up to 1.805, so it is cut off; halfway
                    // down the side just 0.9025 remains, so that pixel stays.
                    const double px = x + 0.5, py = y + 0.5;
                    double dx = 0, dy = 0;
                    if (px < r.left + ex) dx = r.left + ex - px;
                    else if (px > r.right - ex) dx = px - (r.right - ex);
                    if (py < r.top + ey) dy = r.top + ey - py;
                    else if (py > r.bottom - ey) dy = py - (r.bottom - ey);
                    in = (dx / ex) * (dx / ex) + (dy / ey) * (dy / ey) <= 1.0;
                }
                unsigned char& b = region.bits[static_cast<size_t>(y * region.width + x)];
                switch (op) {
                case 0: b = b && in; break;
                case 1: b = b || in; break;
                case 2: b = (b != 0) != in; break;
                case 3: b = in; break;
                case 4: b = b && !in; break;
                }
            }
        }
    }
    if (!made)
        return std::nullopt;
    return region;
}

// Draws nothing for an absent part or an empty target, so Paint can call it without checking
// either.
void CWindowSkin::DrawPart(wxDC& dc, int part, const CRect& dst) const
{
    const PartInfo& p = m_parts[part];
    if (!p.present || dst.IsRectEmpty() || !m_image)
        return;
    if (p.stretch)
        DrawBitmapPart(dc, *m_image, p.source, dst, true);
    else
        TileBitmapPart(dc, *m_image, p.source, dst);
}

// Draws the title band first and the remaining frame after it, in window coordinates. With
// bandOnly set it stops after the band, which is enough when just the caption or a button has
// changed.
void CWindowSkin::Paint(wxDC& dc, CSize window, bool active, bool bandOnly, const std::wstring& text,
                        const wxImage* icon, const CWindowSkinState& state) const
{
    const int W = window.cx;
    const int H = window.cy;
    const int band = BandHeight();
    auto width = [this](int part) { return m_parts[part].present ? m_parts[part].source.Width() : 0; };
    auto height = [this](int part) { return m_parts[part].present ? m_parts[part].source.Height() : 0; };

    // Each inactive part falls back to its active counterpart separately, so a skin may supply any
    // mix of them.
    const int tl = (!active && m_parts[TopLeftIA].present) ? TopLeftIA : TopLeft;
    const int tr = (!active && m_parts[TopRightIA].present) ? TopRightIA : TopRight;
    const int top = (!active && m_parts[TopIA].present) ? TopIA : Top;

    if (band > 0 && W > 0) {
        // The band is put together in a shared off-screen buffer and copied in one step, so the
        // overlapping layers do not flicker.
        wxMemoryDC& buf = SkinResources().GetBuffer(W, band);
        // Corners, then the middle between the corners drawn.
        DrawPart(buf, tl, CRect(0, 0, width(tl), height(tl)));
        DrawPart(buf, tr, CRect(W - width(tr), 0, W, height(tr)));
        DrawPart(buf, top, CRect(width(tl), 0, W - width(tr), height(top)));
        if (icon && icon->IsOk()) {
            if (auto r = AnchorRect(AnchorIcon, window)) {
                // Works on a copy, so rescaling leaves the caller's icon unchanged.
                wxImage small = *icon;
                if (small.GetWidth() != 16 || small.GetHeight() != 16)
                    small.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
                buf.DrawBitmap(wxBitmap(small), r->left, r->top, true);
            }
        }
        if (m_caption.present && !text.empty()) {
            std::wstring caption = text;
            if (m_caption.caps) {
                for (auto& ch : caption)
                    ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
            }
            const wxFont font = m_caption.font ? MakeFont(*m_caption.font) : SkinResources().GetFont(CSkinResources::FontCaption);
            buf.SetFont(font);
            buf.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
            const CRect area = CaptionTextRect(window);
            wxCoord tw = 0, th = 0;
            buf.GetTextExtent(caption, &tw, &th);
            const int x = CaptionTextX(area, tw);
            const int y = (area.top + area.bottom) / 2 - th / 2;
            // Keeps long text and its outline inside the caption area. The clipping ends with this
            // block, so the buttons below are drawn without it.
            wxDCClipper clip(buf, wxRect(area.left, area.top, std::max(0, area.Width()), std::max(0, area.Height())));
            if (m_caption.outline != CLR_NONE) {
                buf.SetTextForeground(ToWx(m_caption.outline));
                // The outline is the text drawn eight times, one pixel away in each direction. The
                // shadow and the text itself must follow, or the outline would cover them.
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx || dy)
                            buf.DrawText(caption, x + dx, y + dy);
            }
            if (m_caption.shadow != CLR_NONE) {
                buf.SetTextForeground(ToWx(m_caption.shadow));
                buf.DrawText(caption, x + 1, y + 1);
            }
            buf.SetTextForeground(ToWx(active ? m_caption.active : m_caption.inactive));
            buf.DrawText(caption, x, y);
        }
        // Buttons last: their pictures cover whatever lies under them.
        static const struct { int anchor; int part; } kButtons[] = {
            {AnchorSystem, System}, {AnchorMinimise, Minimise}, {AnchorMaximise, Maximise}, {AnchorClose, Close},
        };
        for (const auto& b : kButtons) {
            auto r = AnchorRect(b.anchor, window);
            if (!r)
                continue;
            // The base picture is the normal one. A hot button moves on by 1 to hover, or by 2 to
            // down if it is also pressed; a held button with the cursor elsewhere is shown as
            // normal.
            int part = b.part;
            if (state.hot == b.anchor)
                part += (state.pressed == b.anchor) ? 2 : 1;
            if (!m_parts[part].present)
                continue;
            // The anchor supplies just the top left corner; the size comes from the picture, so
            // nothing is scaled.
            const CRect& src = m_parts[part].source;
            DrawBitmapPart(buf, *m_image, src, CRect(r->left, r->top, r->left + src.Width(), r->top + src.Height()), false);
        }
        dc.Blit(0, 0, W, band, &buf, 0, 0);
        buf.DestroyClippingRegion();
    }
    if (bandOnly)
        return;

    const int leftTop = height(tl);
    const int rightTop = height(tr);
    DrawPart(dc, BottomLeft, CRect(0, H - height(BottomLeft), width(BottomLeft), H));
    DrawPart(dc, BottomRight, CRect(W - width(BottomRight), H - height(BottomRight), W, H));
    // ly0 and ly1 close in on the space left for the stretchable side. With a height of 200, a top
    // corner of 25, LeftTop 10, LeftBottom 15 and a bottom corner of 5, they go from 25 and 195 to
    // 35 and 180. If the window is too short they cross, and DrawPart skips the empty rectangle.
    // The right side works in the same way.
    int ly0 = leftTop, ly1 = H - height(BottomLeft);
    DrawPart(dc, LeftTop, CRect(0, ly0, width(LeftTop), ly0 + height(LeftTop)));
    ly0 += height(LeftTop);
    DrawPart(dc, LeftBottom, CRect(0, ly1 - height(LeftBottom), width(LeftBottom), ly1));
    ly1 -= height(LeftBottom);
    DrawPart(dc, Left, CRect(0, ly0, width(Left), ly1));
    int ry0 = rightTop, ry1 = H - height(BottomRight);
    DrawPart(dc, RightTop, CRect(W - width(RightTop), ry0, W, ry0 + height(RightTop)));
    ry0 += height(RightTop);
    DrawPart(dc, RightBottom, CRect(W - width(RightBottom), ry1 - height(RightBottom), W, ry1));
    ry1 -= height(RightBottom);
    DrawPart(dc, Right, CRect(W - width(Right), ry0, W, ry1));
    DrawPart(dc, Bottom, CRect(width(BottomLeft), H - height(Bottom), W - width(BottomRight), H));
}

// Tiles the watermark over the client area. False means that nothing was drawn, so the caller
// still has to erase the background.
bool CWindowSkin::EraseBackground(wxDC& dc, const CRect& client) const
{
    if (!m_background)
        return false;
    TileBitmapPart(dc, *m_background, CRect(0, 0, m_background->Width(), m_background->Height()), client);
    return true;
}
