/*
 * Opens a PDF through poppler and draws single pages into a temporary cairo image, which is lent
 * to the caller's sink. Open has to succeed first: without a document Count gives 0 and Render
 * false.
 */
#include "PdfPages.h"

#include <cairo.h>
#include <poppler.h>

#include <cmath>

CPdfPages::~CPdfPages()
{
    if (m_doc)
        g_object_unref(m_doc);
}

bool CPdfPages::Open(const std::string& path, std::string& error)
{
    GError* err = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &err);
    if (uri) {
        // No password: a protected document is refused, never guessed at.
        m_doc = poppler_document_new_from_file(uri, nullptr, &err);
        g_free(uri);
    }
    // Catches both a path that made no URI and a file poppler refused; err holds the reason of
    // whichever step failed.
    if (!m_doc) {
        error = err ? err->message : "not a PDF";
        if (err)
            g_error_free(err);
        return false;
    }
    if (Count() < 1) {
        error = "the document has no pages";
        return false;
    }
    return true;
}

int CPdfPages::Count() const
{
    return m_doc ? poppler_document_get_n_pages(m_doc) : 0;
}

bool CPdfPages::Render(int index, int dpi, const Sink& sink) const
{
    PopplerPage* page = m_doc ? poppler_document_get_page(m_doc, index) : nullptr;
    if (!page)
        return false;
    double wPt = 0, hPt = 0;
    poppler_page_get_size(page, &wPt, &hPt);
    const double w = std::ceil(wPt * dpi / 72.0), h = std::ceil(hPt * dpi / 72.0);
    bool ok = false;
    // Compared as doubles, before the casts, so a huge page cannot overflow an int. A 595 point
    // width at 100 dpi is 826.4, hence 827 pixels.
    if (w >= 1 && h >= 1 && w <= kMaxSide && h <= kMaxSide) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(w), static_cast<int>(h));
        if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
            cairo_t* cr = cairo_create(s);
            // A new image is all zero, which is black, and a page need not paint its own paper.
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            cairo_scale(cr, dpi / 72.0, dpi / 72.0);
            poppler_page_render(page, cr);
            cairo_destroy(cr);
            cairo_surface_flush(s);
            // The pixels belong to the surface destroyed below, so the sink must use or copy them
            // before it returns.
            sink(cairo_image_surface_get_data(s), static_cast<int>(w), static_cast<int>(h),
                 cairo_image_surface_get_stride(s));
            ok = true;
        }
        cairo_surface_destroy(s);
    }
    g_object_unref(page);
    return ok;
}
