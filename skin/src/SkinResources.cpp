/*
 * Holds what skinned painting shares: the colour table, fonts, image lists with their id maps,
 * resource names and one off-screen buffer. Reset puts everything back to the system look, and the
 * constructor uses it too, so drawing works before a skin is loaded. A skin then overrides
 * colours, and Derive computes the dependent ones from the base colours. Fonts and buffer are
 * created on first use. References and list pointers handed out last only until the next Reset.
 */
#include "skin/SkinResources.h"

#include "skin/XMLElement.h"
#include "ui/TopLevelWindow.h"

namespace {

// The keys of the colour table, in lower case.
const wchar_t* const kColourKeys[] = {
    L"system.base.window", L"system.base.midtone", L"system.base.text", L"system.base.hitext",
    L"system.base.hiborder", L"system.base.highlight", L"system.back.normal", L"system.back.selected",
    L"system.back.checked", L"system.back.checked.selected", L"system.margin", L"system.border",
    L"system.shadow", L"system.text", L"system.text.selected", L"system.disabled",
    L"tooltip.back", L"tooltip.text", L"tooltip.border", L"tooltip.warnings",
    L"dialog.back",
};

// The position here is also the index into m_lists and m_imageMaps.
const int kListSizes[3] = {16, 32, 48};

}  // namespace

// w is the weight of b: 0 gives a, 255 gives b. Each share is rounded down by itself, so blending
// 100 with 100 at w = 100 gives 60 + 39 = 99.
COLORREF SkinBlend(COLORREF a, COLORREF b, int w)
{
    auto mix = [w](int ca, int cb) { return ca * (255 - w) / 255 + cb * w / 255; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)), mix(GetBValue(a), GetBValue(b)));
}

wxImage MakeCheckMarkImage()
{
    wxImage img(16, 16);
    img.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            img.SetAlpha(x, y, 0);
    // A tick two pixels thick: down from (4,7) to (6,9), then up to (11,4).
    auto dot = [&img](int x, int y) {
        for (int k = 0; k < 2; ++k) {
            img.SetRGB(x, y + k, 0, 0, 0);
            img.SetAlpha(x, y + k, 255);
        }
    };
    for (int i = 0; i <= 2; ++i)
        dot(4 + i, 7 + i);
    // Starts at 1, as the first stroke has already drawn (6,9).
    for (int i = 1; i <= 5; ++i)
        dot(6 + i, 9 - i);
    return img;
}

CSkinResources::CSkinResources()
{
    Reset();
}

bool CSkinResources::IsColourKey(std::wstring_view key)
{
    const std::wstring lower = XmlLower(key);
    for (const wchar_t* k : kColourKeys) {
        if (lower == k)
            return true;
    }
    return false;
}

COLORREF CSkinResources::GetColour(std::wstring_view key) const
{
    auto it = m_colours.find(XmlLower(key));
    return it == m_colours.end() ? CLR_NONE : it->second;
}

bool CSkinResources::SetColour(std::wstring_view key, COLORREF value)
{
    if (!IsColourKey(key))
        return false;
    // Stored in lower case, the form GetColour looks up.
    m_colours[XmlLower(key)] = value;
    return true;
}

// With custom false the base colours are first taken from the system; with true they stay as they
// are. Either way the dependent system and tooltip colours are overwritten, so a skin's own values
// for them must be set afterwards.
void CSkinResources::Derive(bool custom)
{
    m_custom = custom;
    if (!custom) {
        m_colours[L"system.base.window"] = GetSysColour(SysColour::Window);
        m_colours[L"system.base.midtone"] = GetSysColour(SysColour::ButtonFace);
        m_colours[L"system.base.text"] = GetSysColour(SysColour::WindowText);
        m_colours[L"system.base.hitext"] = GetSysColour(SysColour::HighlightText);
        m_colours[L"system.base.hiborder"] = GetSysColour(SysColour::Highlight);
        m_colours[L"system.base.highlight"] = GetSysColour(SysColour::Highlight);
    }
    const COLORREF window = m_colours[L"system.base.window"];
    const COLORREF midtone = m_colours[L"system.base.midtone"];
    const COLORREF highlight = m_colours[L"system.base.highlight"];
    m_colours[L"system.back.normal"] = SkinBlend(midtone, window, 215);
    // A lower weight lets more highlight through. With highlight 0 and window 255 in a channel,
    // selected gives 178, checked 200 and both together 127.
    m_colours[L"system.back.selected"] = SkinBlend(highlight, window, 178);
    m_colours[L"system.back.checked"] = SkinBlend(highlight, window, 200);
    m_colours[L"system.back.checked.selected"] = SkinBlend(highlight, window, 127);
    m_colours[L"system.margin"] = SkinBlend(midtone, window, 39);
    m_colours[L"system.border"] = highlight;
    m_colours[L"system.shadow"] = SkinBlend(highlight, GetSysColour(SysColour::ButtonShadow), 200);
    m_colours[L"system.text"] = GetSysColour(SysColour::MenuText);
    m_colours[L"system.text.selected"] = GetSysColour(SysColour::MenuText);
    m_colours[L"system.disabled"] = GetSysColour(SysColour::GrayText);
    m_colours[L"tooltip.back"] = GetSysColour(SysColour::InfoBack);
    m_colours[L"tooltip.text"] = GetSysColour(SysColour::InfoText);
    // Reads the tooltip.back set just above. A channel of 255 becomes 155.
    m_colours[L"tooltip.border"] = SkinBlend(m_colours[L"tooltip.back"], RGB(0, 0, 0), 100);
    m_colours[L"tooltip.warnings"] = RGB(64, 64, 64);
}

void CSkinResources::Reset()
{
    m_names.clear();
    // The maps hold positions in the old lists, so they must not outlive them.
    for (auto& map : m_imageMaps)
        map.clear();
    // The device context goes before the bitmap that is selected into it.
    m_buffer.reset();
    m_bufferBitmap.reset();
    m_bufferSize = CSize();

    // The rows follow the order of the Font values, which index m_fontSpecs and m_fonts.
    struct { int weight; bool italic; bool underline; int height; } const kFonts[FontCount] = {
        {400, false, false, 11}, {700, false, false, 11}, {400, false, true, 11},
        {700, false, false, 13}, {400, true, false, 11},  {700, true, false, 11},
    };
    for (int i = 0; i < FontCount; ++i) {
        m_fontSpecs[i] = CFontSpec{L"Tahoma", kFonts[i].height, kFonts[i].weight, kFonts[i].italic, kFonts[i].underline};
        m_fonts[i].reset();
    }

    // Derive leaves this key alone, so it is set here.
    m_colours[L"dialog.back"] = GetSysColour(SysColour::ButtonFace);
    Derive(false);

    for (int i = 0; i < 3; ++i)
        m_lists[i] = std::make_unique<CImageList>(kListSizes[i]);
    AddIcon(ID_SKIN_CHECKMARK, MakeCheckMarkImage(), 16);
}

const wxFont& CSkinResources::GetFont(Font font) const
{
    if (!m_fonts[font])
        m_fonts[font] = std::make_unique<wxFont>(MakeFont(m_fontSpecs[font]));
    return *m_fonts[font];
}

// Each side grows by itself and never shrinks: 200 x 23 followed by a request for 50 x 40 gives
// 200 x 40.
CSize CSkinResources::GrowBuffer(CSize current, int width, int height)
{
    return {std::max(current.cx, width), std::max(current.cy, height)};
}

// One buffer serves all callers, so each must finish copying before another asks for it. Old
// pixels remain, and the buffer may be larger than requested.
wxMemoryDC& CSkinResources::GetBuffer(int width, int height)
{
    if (!m_buffer)
        m_buffer = std::make_unique<wxMemoryDC>();
    if (!m_bufferBitmap || width > m_bufferSize.cx || height > m_bufferSize.cy) {
        m_bufferSize = GrowBuffer(m_bufferSize, width, height);
        // The old bitmap is deselected before the next line destroys it.
        m_buffer->SelectObject(wxNullBitmap);
        m_bufferBitmap = std::make_unique<wxBitmap>(std::max(1, m_bufferSize.cx), std::max(1, m_bufferSize.cy), 24);
        m_buffer->SelectObject(*m_bufferBitmap);
    }
    m_buffer->DestroyClippingRegion();
    return *m_buffer;
}

// Tiles the bitmap over rect. dx and dy say how far into the pattern its top left corner lies; a
// negative value would leave a strip bare there. With a tile height of 50, dy = 60 and rows 0 to
// 23, the tile at -60 is skipped and the one at -10 supplies its rows 10 to 33.
bool CSkinResources::DrawWatermark(wxDC* dc, const CRect* rect, const CBitmap* bitmap, int dx, int dy)
{
    if (!dc || !rect || !bitmap || !bitmap->IsOk() || rect->IsRectEmpty())
        return false;
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    for (int y = rect->top - dy; y < rect->bottom; y += h) {
        if (y + h <= rect->top)
            continue;
        for (int x = rect->left - dx; x < rect->right; x += w) {
            if (x + w <= rect->left)
                continue;
            const CRect tile(x, y, x + w, y + h);
            const CRect part = tile.Intersect(*rect);
            CRect src(part.left - x, part.top - y, part.right - x, part.bottom - y);
            DrawBitmapPart(*dc, *bitmap, src, part, false);
        }
    }
    return true;
}

int CSkinResources::ListIndex(int size) const
{
    for (int i = 0; i < 3; ++i) {
        if (kListSizes[i] == size)
            return i;
    }
    return -1;
}

CImageList* CSkinResources::GetImageList(int size)
{
    const int i = ListIndex(size);
    return i < 0 ? nullptr : m_lists[i].get();
}

// -1 stands for both an unknown size and an unmapped id.
int CSkinResources::ImageForID(UINT id, int size) const
{
    const int i = ListIndex(size);
    if (i < 0)
        return -1;
    auto it = m_imageMaps[i].find(id);
    return it == m_imageMaps[i].end() ? -1 : it->second;
}

void CSkinResources::MapImage(UINT id, int index, int size)
{
    const int i = ListIndex(size);
    // The test for a negative index also covers an Add that reports failure that way. Several ids
    // may share one image, and mapping an id again replaces its image.
    if (i >= 0 && index >= 0)
        m_imageMaps[i][id] = index;
}

void CSkinResources::AddIcon(UINT id, const wxImage& icon, int size)
{
    const int i = ListIndex(size);
    if (i < 0 || !icon.IsOk())
        return;
    MapImage(id, m_lists[i]->Add(icon), size);
}

// Returns a copy. An icon from the provider is stored for later calls; a failure is not
// remembered, so the provider is asked again next time.
std::optional<wxImage> CSkinResources::GetIcon(UINT id, int size)
{
    const int i = ListIndex(size);
    if (i < 0)
        return std::nullopt;
    const int index = ImageForID(id, size);
    if (index >= 0) {
        if (const wxImage* img = m_lists[i]->GetImage(index))
            return *img;
    }
    if (m_iconProvider) {
        if (auto img = m_iconProvider(id, size); img && img->IsOk()) {
            AddIcon(id, *img, size);
            return img;
        }
    }
    return std::nullopt;
}

void CSkinResources::SetWindowIcon(UINT id, CTopLevelWindow* window)
{
    if (!window)
        return;
    if (auto icon = GetIcon(id, 16))
        window->SetSmallIcon(*icon);
}

// An optional, since a name may stand for the number 0.
std::optional<UINT> CSkinResources::LookupName(const std::wstring& name) const
{
    auto it = m_names.find(name);
    if (it == m_names.end())
        return std::nullopt;
    return it->second;
}

CSkinResources& SkinResources()
{
    static CSkinResources instance;
    return instance;
}
