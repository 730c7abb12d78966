/*
 * Lays out a text shape with Pango and turns it into a record and back. Draw and Measure share
 * Layout, so both use the same font, attributes and wrapping; only Measure writes the rectangle.
 * Load takes the rectangle from the record and does not measure again.
 */
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdlib>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "base/TextConv.h"
#include "whiteboard/PageBitmap.h"

namespace {
// Caps both the font size and the wrap width. Multiplied by PANGO_SCALE (1024) it gives 16777216,
// which still fits an int.
constexpr std::int64_t kMaxTextPixels = 16384;

std::string FaceOf(const WBLogFont& f)
{
    std::u16string face;
    // The name ends at the first zero, or at the end of the array if it has none.
    for (char16_t c : f.faceName) {
        if (!c)
            break;
        face.push_back(c);
    }
    return WCS2UTF8(UTF162WCS(face));
}

PangoFontDescription* DescriptionOf(const WBLogFont& f)
{
    PangoFontDescription* d = pango_font_description_new();
    const std::string face = FaceOf(f);
    pango_font_description_set_family(d, face.empty() ? "Sans" : face.c_str());
    // Negative heights are the character height in pixels, positive ones the
    // cell height, of which the character takes about seven eighths.
    const std::int64_t h = f.height;
    // A height of -20 gives 20 pixels, while 20 gives (140 + 4) / 8 = 18. Working in 64 bits lets
    // even the smallest 32-bit height be negated.
    std::int64_t px = h < 0 ? -h : (h * 7 + 4) / 8;
    if (px == 0)
        px = 13;
    // Fonts from peers are taken within what a page can show.
    px = std::min<std::int64_t>(px, kMaxTextPixels);
    pango_font_description_set_absolute_size(d, static_cast<double>(px * PANGO_SCALE));
    pango_font_description_set_weight(d, static_cast<PangoWeight>(f.weight <= 0 ? 400 : std::min(f.weight, 1000)));
    pango_font_description_set_style(d, f.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}
}  // namespace

void CTextObj::Layout(cairo_t* cr, bool measure)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* d = DescriptionOf(font);
    pango_layout_set_font_description(layout, d);
    // Can be freed at once, since the layout keeps its own copy.
    pango_font_description_free(d);
    if (font.underline || font.strikeOut) {
        PangoAttrList* attrs = pango_attr_list_new();
        if (font.underline)
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeOut)
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    // Subtracted in 64 bits so that edges far apart cannot overflow. A width of zero or less sets
    // no wrapping, and lines break only where the text does.
    const std::int64_t width = static_cast<std::int64_t>(rect.right) - rect.left;
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(std::min<std::int64_t>(width, kMaxTextPixels) * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    const std::string utf8 = WCS2UTF8(text);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    if (measure) {
        // Measured the way the board always measured text: the left and top
        // stay, right and bottom go to the text's extent, rounded up so that
        // drawing wrapped at the measured width breaks the lines as here.
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        rect.right = WrapAdd(rect.left, text.empty() ? 0 : PANGO_PIXELS_CEIL(logical.x + logical.width));
        rect.bottom = WrapAdd(rect.top, text.empty() ? 0 : PANGO_PIXELS_CEIL(logical.y + logical.height));
    } else {
        cairo_save(cr);
        SetSourceColor(cr, color);
        cairo_move_to(cr, rect.left, rect.top);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    g_object_unref(layout);
}

void CTextObj::Draw(cairo_t* cr)
{
    if (cr)
        Layout(cr, false);
}

void CTextObj::Measure()
{
    // One pixel is enough, because measuring paints nothing.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(s);
    Layout(cr, true);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

bool CTextObj::Serialize(std::vector<std::uint8_t>& out)
{
    // Converted first, because the record counts the bytes of the converted text, not its
    // characters.
    const std::string ansi = PW2A(text);
    CWBWriter w;
    const std::size_t at = BeginRecord(w);
    w.U32(color);
    w.Rect(rect);
    w.Font(font);
    w.U32(static_cast<std::uint32_t>(ansi.size()));
    w.Bytes(ansi.data(), ansi.size());
    EndRecord(w, at);
    out = std::move(w.Data());
    return true;
}

std::size_t CTextObj::Load(const std::uint8_t* body, std::size_t length)
{
    CWBReader r(body, length);
    const std::uint32_t newId = r.U32();
    const WBColor c = r.U32();
    const WBRect rc = r.Rect();
    const WBLogFont f = r.Font();
    const std::uint64_t n = r.U32();
    // The fields before the text take 120 bytes, so a text of 10 needs a length of at least 130. n
    // is 64 bits wide, so a huge count cannot wrap the sum.
    if (!r.Ok() || 120 + n > length)
        return 0;
    const std::uint8_t* bytes = r.Take(static_cast<std::size_t>(n));
    // The shape is changed only from here on, so a refused record leaves it as it was.
    id = newId;
    color = c;
    rect = rc;
    font = f;
    text = n ? PA2W(std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n))) : std::wstring();
    return static_cast<std::size_t>(120 + n);
}
