/*
 * Shows pictures on a video surface, in a preview variant that takes I420 and a play variant that
 * can convert to RGB24 first. The shared base builds and tears down the surface, repaints it and
 * saves snapshots. m_lock guards the change of surface against pushes from other threads: a push
 * holds it through delivery, and one that finds no surface is dropped. Play pictures also carry a
 * tag, which must match the one the graph was built with.
 */
#include "videoctrl/VideoRenderGraph.h"

#include "base/BmpFile.h"
#include "base/Clock.h"

namespace videoctrl {

namespace {

// Written byte by byte, so the header is little-endian whatever the machine's own order.
void PutLE16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLE32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

constexpr std::size_t kInfoHeaderSize = 40;

// A packed 32-bit bottom-up device-independent bitmap of upright RGB rows,
// as the renderer's current image comes.
std::vector<std::uint8_t> SnapshotDib(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    // Header and pixels share one block: 320 x 240 needs 40 + 307200 bytes. The zero fill also
    // serves the header fields not set below and the fourth byte of each pixel.
    std::vector<std::uint8_t> dib(kInfoHeaderSize + pixels * 4, 0);
    std::uint8_t* h = dib.data();
    PutLE32(h, kInfoHeaderSize);
    PutLE32(h + 4, static_cast<std::uint32_t>(width));
    PutLE32(h + 8, static_cast<std::uint32_t>(height));
    PutLE16(h + 12, 1);
    // At 32 bits a pixel, rows are multiples of four bytes and need no padding.
    PutLE16(h + 14, 32);
    std::uint8_t* out = dib.data() + kInfoHeaderSize;
    for (int y = 0; y < height; ++y) {
        // The first row written is the lowest of the image, and R, G, B becomes B, G, R below.
        const std::uint8_t* row = rgb.data() + static_cast<std::size_t>(height - 1 - y) * width * 3;
        for (int x = 0; x < width; ++x, out += 4) {
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3];
        }
    }
    return dib;
}

}  // namespace

CVideoGraphBase::~CVideoGraphBase()
{
    // The derived graphs tear down in their own destructors, where their
    // members still exist.
}

void CVideoGraphBase::TearDown()
{
    std::unique_ptr<IVideoSurface> surface;
    {
        // Waits for a push in progress, so a surface is never destroyed in the middle of a
        // delivery.
        std::lock_guard<std::mutex> lock(m_lock);
        surface = std::move(m_surface);
    }
    // Destroyed outside the lock: the surface's window goes on this thread,
    // and no push can reach it any more.
    surface.reset();
    OnTornDown();
}

bool CVideoGraphBase::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_surface != nullptr;
}

int CVideoGraphBase::SetVideoPosition(int x, int y, int width, int height)
{
    // m_surface changes only in TearDown and BuildSurface, so a call on the thread that runs those
    // needs no lock here.
    return m_surface ? m_surface->SetVideoPosition(x, y, width, height) : 0;
}

int CVideoGraphBase::RepaintVideo(wxWindow*, wxDC* dc)
{
    return m_surface ? m_surface->Repaint(dc) : 0;
}

bool CVideoGraphBase::SaveSnapshot(const std::wstring& path)
{
    if (!m_surface)
        return false;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    if (!m_surface->CurrentImage(rgb, width, height) || width <= 0 || height <= 0)
        return false;
    std::vector<std::uint8_t> dib = SnapshotDib(rgb, width, height);
    return SaveToBMPFile(path, dib.data());
}

VideoSurfaceFormat CVideoGraphBase::Format() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_pin.Format();
}

bool CVideoGraphBase::BuildSurface(wxWindow* window, int width, int height, COLOR_SPACE_TYPE colourSpace)
{
    TearDown();
    CVideoOutputPin pin;
    // A picture of kBufferSize bytes or more would be refused by the pin at every push, so such a
    // format fails here, before a surface is made.
    if (!pin.SetFormat(width, height, colourSpace) || pin.Format().sampleSize >= CVideoOutputPin::kBufferSize)
        return false;
    std::unique_ptr<IVideoSurface> surface = m_factory.Create(window);
    if (!surface || !surface->Connect(pin.Format()))
        return false;
    // The surface is published only once it is connected, together with the pin that describes it,
    // so a push sees either no surface or a ready one.
    std::lock_guard<std::mutex> lock(m_lock);
    m_pin = pin;
    m_surface = std::move(surface);
    return true;
}

bool CVideoGraphBase::PushLocked(const std::uint8_t* data, std::uint32_t length)
{
    // The caller must hold m_lock. The time stamp is taken here, at delivery.
    return m_surface && m_pin.Push(*m_surface, data, length, GetTimestamp());
}

// --- preview variant ---

CVideoRenderGraph::~CVideoRenderGraph()
{
    TearDown();
}

bool CVideoRenderGraph::Build(wxWindow* window, std::uint16_t width, std::uint16_t height)
{
    if (!BuildSurface(window, width, height, COLOR_SPACE_I420))
        return false;
    // Set after BuildSurface, because the TearDown inside it calls OnTornDown, which clears both
    // sizes.
    m_window = window;
    m_width = width;
    m_height = height;
    return true;
}

void CVideoRenderGraph::Push(const std::uint8_t* data, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_lock);
    PushLocked(data, length);
}

bool CVideoRenderGraph::Resize(std::uint16_t width, std::uint16_t height)
{
    // The same size is enough only while a surface exists; otherwise the graph is built again.
    // Pictures pushed during a rebuild are dropped.
    if (width == m_width.load() && height == m_height.load() && IsRunning())
        return true;
    wxWindow* window = m_window;
    TearDown();
    if (!Build(window, width, height)) {
        TearDown();
        return false;
    }
    return true;
}

void CVideoRenderGraph::OnTornDown()
{
    m_width = 0;
    m_height = 0;
}

// --- play variant ---

CVideoPlayGraph::~CVideoPlayGraph()
{
    TearDown();
}

bool CVideoPlayGraph::Build(wxWindow* window, std::uint16_t width, std::uint16_t height, COLOR_SPACE_TYPE colourSpace,
                            std::uint64_t tag)
{
    m_width = width;
    m_height = height;
    if (!BuildSurface(window, width, height, colourSpace))
        return false;
    std::lock_guard<std::mutex> lock(m_lock);
    m_tag = tag;
    return true;
}

bool CVideoPlayGraph::Push(const std::uint8_t* picture, std::uint32_t length, int width, int height, std::uint64_t tag)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_surface || !picture)
        return false;
    const VideoSurfaceFormat& f = m_pin.Format();
    // The tag turns away pictures decoded for another format even when the size is the same. The
    // length is checked against I420, which takes as many bytes as YV12: 115200 for 320 x 240.
    if (tag != m_tag || width != f.width || height != f.height ||
        length < PictureSize(COLOR_SPACE_I420, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)))
        return false;
    // Planar pictures go to the surface as they came; only an RGB24 graph converts.
    if (f.colourSpace != COLOR_SPACE_RGB24)
        return PushLocked(picture, length);
    // Room for libswscale to write the picture in place.
    m_rgb.resize(f.sampleSize + kSwsTailBytes);
    if (!m_toRGB.Convert(COLOR_SPACE_I420, width, height, picture, length, m_rgb.data(), m_rgb.size(), true))
        return false;
    // Only the picture itself is pushed, 230400 bytes for 320 x 240, without the spare bytes
    // behind it.
    return PushLocked(m_rgb.data(), f.sampleSize);
}

void CVideoPlayGraph::SetOSDText(wxWindow* window, const std::wstring& text)
{
    if (m_surface)
        m_surface->SetOverlay(text, window);
}

void CVideoPlayGraph::ClearOSDText()
{
    if (m_surface)
        m_surface->SetOverlay(std::wstring(), nullptr);
}

}  // namespace videoctrl
