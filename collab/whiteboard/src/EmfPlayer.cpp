#include "EmfPlayer.h"

#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "WBBytes.h"
#include "base/PackedBitmap.h"
#include "base/TextConv.h"
#include "whiteboard/EmfFile.h"

namespace {
constexpr std::uint32_t kEmrEof = 14;
constexpr std::uint32_t kEmrStretchDibits = 81;
constexpr std::size_t kMaxPageFile = 64u << 20;

struct CLoneDib {
    WBRect dest;
    CWBBitmap bitmap;
};

// The metafile's one picture record when the records are the header, one
// EMR_STRETCHDIBITS and the end, and nothing else.
bool FindLoneDib(const std::vector<std::uint8_t>& f, CLoneDib& out)
{
    std::size_t pos = 0;
    int dibs = 0;
    while (pos + 8 <= f.size()) {
        CWBReader r(f.data() + pos, f.size() - pos);
        const std::uint32_t type = r.U32();
        const std::uint32_t size = r.U32();
        if (size < 8 || size % 4 || size > f.size() - pos)
            return false;
        if (type == kEmrStretchDibits) {
            if (++dibs > 1 || size < 80)
                return false;
            r.Rect();  // bounds
            const std::int32_t xDest = r.I32(), yDest = r.I32();
            r.I32();
            r.I32();
            r.I32();
            r.I32();  // source rectangle
            const std::uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
            r.U32();
            r.U32();  // usage, raster operation
            const std::int32_t cxDest = r.I32(), cyDest = r.I32();
            if (!r.Ok() || static_cast<std::uint64_t>(offBmi) + cbBmi > size ||
                static_cast<std::uint64_t>(offBits) + cbBits > size || cbBmi < 40)
                return false;
            std::vector<std::uint8_t> dib(f.begin() + pos + offBmi, f.begin() + pos + offBmi + cbBmi);
            dib.insert(dib.end(), f.begin() + pos + offBits, f.begin() + pos + offBits + cbBits);
            CRgbPixels px;
            if (!ReadPackedDib(dib.data(), dib.size(), px))
                return false;
            // Through the BMP image so that one reader decodes every picture.
            std::vector<std::uint8_t> block;
            if (!WriteBmpBlock(px.rgb.data(), px.width, px.height, 24, block))
                return false;
            out.bitmap = DibToBitmap(block.data(), block.size());
            out.dest = {xDest, yDest, xDest + cxDest, yDest + cyDest};
        } else if (type != 1 && type != kEmrEof) {
            return false;
        }
        pos += size;
        if (type == kEmrEof)
            break;
    }
    return dibs == 1 && out.bitmap;
}

CWBBitmap RenderSvg(std::vector<std::uint8_t>& f, int width, int height)
{
    generatorOptions opts{};
    opts.nameSpace = const_cast<char*>("svg");
    opts.svgDelimiter = true;
    opts.imgWidth = width;
    opts.imgHeight = height;
    opts.emfplus = true;
    char* svg = nullptr;
    std::size_t svgLen = 0;
    if (!emf2svg(reinterpret_cast<char*>(f.data()), f.size(), &svg, &svgLen, &opts) || !svg) {
        std::free(svg);
        return {};
    }
    GError* err = nullptr;
    RsvgHandle* h = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg), svgLen, &err);
    std::free(svg);
    if (!h) {
        if (err)
            g_error_free(err);
        return {};
    }
    CWBBitmap bmp(width, height);
    if (bmp) {
        cairo_t* cr = cairo_create(bmp.Surface());
        RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        if (!rsvg_handle_render_document(h, cr, &viewport, nullptr))
            bmp = CWBBitmap();
        cairo_destroy(cr);
    }
    g_object_unref(h);
    return bmp;
}
}  // namespace

bool CEmfPlayer::Load(const std::wstring& path, bool useBounds)
{
    Unload();
    std::ifstream in(WCS2FSPath(path), std::ios::binary);
    if (!in)
        return false;
    std::vector<std::uint8_t> f;
    f.reserve(4096);
    char buf[65536];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        f.insert(f.end(), buf, buf + in.gcount());
        if (f.size() > kMaxPageFile)
            return false;
    }
    CEmfHeader h;
    if (!ReadEmfHeader(f.data(), f.size(), h)) {
        m_picture = LoadPictureFile(path);
        m_useBounds = false;
        return IsLoaded();
    }
    const WBRect frame = EmfFramePixels(h);
    const int w = frame.Width() + 1, hgt = frame.Height() + 1;
    if (w < 1 || hgt < 1 || w > static_cast<int>(kPackedBitmapMaxSide) || hgt > static_cast<int>(kPackedBitmapMaxSide))
        return false;
    CLoneDib dib;
    if (FindLoneDib(f, dib)) {
        m_picture = CWBBitmap(w, hgt);
        if (m_picture && !dib.dest.Normalized().IsEmpty()) {
            cairo_t* cr = cairo_create(m_picture.Surface());
            const WBRect d = dib.dest;
            cairo_translate(cr, d.left - frame.left, d.top - frame.top);
            cairo_scale(cr, static_cast<double>(d.Width()) / dib.bitmap.Width(),
                        static_cast<double>(d.Height()) / dib.bitmap.Height());
            cairo_set_source_surface(cr, dib.bitmap.Surface(), 0, 0);
            // Stretched pixel by pixel, as the record's stretch mode has it.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_destroy(cr);
        }
    } else {
        m_picture = RenderSvg(f, w, hgt);
    }
    if (!m_picture)
        return false;
    m_useBounds = useBounds;
    m_bounds = {h.bounds.left - frame.left, h.bounds.top - frame.top, h.bounds.right + 1 - frame.left,
                h.bounds.bottom + 1 - frame.top};
    if (m_bounds.Normalized().IsEmpty())
        m_useBounds = false;
    return true;
}

void CEmfPlayer::Unload()
{
    m_picture = CWBBitmap();
    m_useBounds = false;
}

void CEmfPlayer::Draw(cairo_t* cr, int left, int top, int right, int bottom) const
{
    const WBRect src = Source();
    if (!cr || !m_picture || right <= left || bottom <= top || src.IsEmpty())
        return;
    cairo_save(cr);
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    cairo_clip(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, static_cast<double>(right - left) / src.Width(), static_cast<double>(bottom - top) / src.Height());
    cairo_set_source_surface(cr, m_picture.Surface(), -src.left, -src.top);
    cairo_paint(cr);
    cairo_restore(cr);
}
