#pragma once
// Documents the tests draw themselves: a PDF whose page k is filled with
// colour k of a table and carries its number, so that a page on the board
// tells which page of the document it is.
#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdint>
#include <string>

namespace kvtestdoc {

// 0xRRGGBB of page k (from 1), far apart from white and from each other.
inline std::uint32_t PageColour(int k)
{
    static const std::uint32_t kColours[] = {0xD02020, 0x20A040, 0x2040D0, 0xD0A020, 0x9020B0, 0x20A0A0, 0x806040};
    return kColours[(k - 1) % 7];
}

// A PDF of pages of widthPt x heightPt points, each in its colour with its
// number in white. False when cairo cannot write the file.
inline bool WriteColourPdf(const std::string& path, int pages, double widthPt = 612, double heightPt = 792)
{
    cairo_surface_t* s = cairo_pdf_surface_create(path.c_str(), widthPt, heightPt);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    cairo_t* cr = cairo_create(s);
    for (int k = 1; k <= pages; ++k) {
        const std::uint32_t c = PageColour(k);
        cairo_set_source_rgb(cr, (c >> 16) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_select_font_face(cr, "Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
        cairo_set_font_size(cr, heightPt / 3);
        cairo_move_to(cr, widthPt / 3, heightPt * 0.6);
        cairo_show_text(cr, std::to_string(k).c_str());
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(s);
    const bool ok = cairo_surface_status(s) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace kvtestdoc
