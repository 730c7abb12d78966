/*
 * Captures a rectangle of the desktop as a wxImage and measures how far two images differ. Both
 * functions work on wxImage's packed RGB bytes, and both report failure in their result: an
 * invalid image from the capture, a meanDelta of 255 from the comparison.
 */
#include "ui/Screenshot.h"

#include <cstdlib>

#include <gdk/gdk.h>

wxImage GrabScreen(const CRect& rect)
{
    if (rect.IsRectEmpty())
        return wxImage();
    GdkWindow* root = gdk_get_default_root_window();
    if (!root)
        return wxImage();
    GdkPixbuf* pb = gdk_pixbuf_get_from_window(root, rect.left, rect.top, rect.Width(), rect.Height());
    if (!pb)
        return wxImage();
    const int w = gdk_pixbuf_get_width(pb);
    const int h = gdk_pixbuf_get_height(pb);
    const int stride = gdk_pixbuf_get_rowstride(pb);
    const int channels = gdk_pixbuf_get_n_channels(pb);
    const guchar* src = gdk_pixbuf_get_pixels(pb);
    wxImage img(w, h, false);
    unsigned char* dst = img.GetData();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Pixbuf rows may be padded and pixels may carry alpha, so the source steps by stride
            // and channels, while the target is packed. With w = 10, pixel (2, 1) lands at byte
            // 36.
            const guchar* p = src + y * stride + x * channels;
            unsigned char* d = dst + 3 * (y * w + x);
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
    // The pixbuf is ours to release; its pixels have been copied by now.
    g_object_unref(pb);
    return img;
}

CImageDiff CompareImages(const wxImage& a, const wxImage& b, int pixelTolerance)
{
    CImageDiff diff;
    if (!a.IsOk() || !b.IsOk() || a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) {
        diff.meanDelta = 255;
        return diff;
    }
    const int n = a.GetWidth() * a.GetHeight();
    const unsigned char* pa = a.GetData();
    const unsigned char* pb = b.GetData();
    long long total = 0;
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(pa[3 * i + c] - pb[3 * i + c]);
            total += d;
            worst = std::max(worst, d);
        }
        // Channel differences of 0, 9 and 3 at a tolerance of 8 make one bad pixel and add 12 to
        // the total.
        if (worst > pixelTolerance)
            ++bad;
    }
    diff.meanDelta = n ? static_cast<double>(total) / (3.0 * n) : 0;
    diff.badFraction = n ? static_cast<double>(bad) / n : 0;
    return diff;
}
