/*
 * Shows pictures pushed by one thread in a child window that the user-interface thread paints. The
 * factory ties a surface to the calling thread's loop, or else to the main one. The surface
 * converts each sample to RGB, swaps it into a picture shared under a lock and asks that loop for
 * a refresh. The paint handler then copies the picture out, scales it to the client area and draws
 * the overlay on top. Connect has to come before the first Deliver, because the conversion reads
 * the format stored there.
 */
#include "videoctrl/VideoRenderWindow.h"

#include <wx/dcclient.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/window.h>

#include <memory>
#include <mutex>

#include "base/ThreadLoop.h"
#include "videoctrl/I420Convert.h"

namespace videoctrl {

namespace {

constexpr int kOverlayPoints = 20;

// The newest picture and the overlay, shared by the pushing thread and the
// user-interface thread.
struct SharedPicture {
    // Guards all the fields below, so that a reader gets pixels and dimensions that belong
    // together.
    std::mutex lock;
    std::vector<std::uint8_t> rgb;  // upright R, G, B
    // Zero until the first picture arrives; Draw and CurrentImage take that as "nothing to show".
    int width = 0;
    int height = 0;
    std::wstring overlay;
    int dpi = 96;
};

wxFont OverlayFont(int dpi)
{
    // The font's character height is 20 points at the window's resolution,
    // in pixels of the native picture: the overlay scales with the video.
    const int pixels = kOverlayPoints * dpi / 72;
    // At 96 dpi the height is 20 * 96 / 72 = 26 pixels after truncation; the zero width lets the
    // font keep its natural proportions.
    wxFontInfo info(wxSize(0, pixels));
    info.Bold();
    if (wxFontEnumerator::IsValidFacename("Arial Black"))
        info.FaceName("Arial Black");
    else
        info.Family(wxFONTFAMILY_SWISS);
    return wxFont(info);
}

class CVideoRenderWindow final : public wxWindow {
public:
    CVideoRenderWindow(wxWindow* parent, std::shared_ptr<SharedPicture> picture)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), parent->GetClientSize(), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_picture(std::move(picture))
    {
        // The paint handler covers the whole client area, so the background need not be erased
        // first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            Draw(dc, wxPoint(0, 0));
        });
    }

    // Draws the picture scaled to this window's size at origin of dc.
    bool Draw(wxDC& dc, wxPoint origin)
    {
        const wxSize size = GetClientSize();
        wxImage image;
        std::wstring overlay;
        int dpi = 96;
        {
            // The lock is held just for the copy; scaling and drawing run without it and do not
            // hold up the pushing thread.
            std::lock_guard<std::mutex> lock(m_picture->lock);
            if (m_picture->width > 0) {
                // The pixels are left uninitialised because the copy fills them. The image holds
                // width * height * 3 bytes, so rgb must not be longer.
                image.Create(m_picture->width, m_picture->height, false);
                std::copy(m_picture->rgb.begin(), m_picture->rgb.end(), image.GetData());
            }
            overlay = m_picture->overlay;
            dpi = m_picture->dpi;
        }
        // Before the first picture, or in an empty window, the area is painted black and the
        // result is false, which Repaint passes on as 0.
        if (!image.IsOk() || size.x <= 0 || size.y <= 0) {
            dc.SetBrush(*wxBLACK_BRUSH);
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(origin, size);
            return false;
        }
        // Taken before Rescale changes the image's size: a 352 wide picture in a 704 wide window
        // gives 2, and the text doubles with it.
        const double sx = static_cast<double>(size.x) / image.GetWidth();
        const double sy = static_cast<double>(size.y) / image.GetHeight();
        if (image.GetWidth() != size.x || image.GetHeight() != size.y)
            image.Rescale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);
        dc.DrawBitmap(wxBitmap(image), origin);
        if (!overlay.empty()) {
            // Red at half opacity at 5 % from the top left; black is the
            // transparent key of the text bitmap, so only the letters show.
            std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
            if (gc) {
                // The move comes before the scaling, so the 5 % margin is measured in window
                // pixels and is not enlarged itself.
                gc->Translate(origin.x + 0.05 * size.x, origin.y + 0.05 * size.y);
                gc->Scale(sx, sy);
                gc->SetFont(OverlayFont(dpi), wxColour(255, 0, 0, 128));
                gc->DrawText(wxString(overlay), 0, 0);
            }
        }
        return true;
    }

private:
    std::shared_ptr<SharedPicture> m_picture;
};

class CRenderWindowSurface final : public IVideoSurface {
public:
    CRenderWindowSurface(wxWindow* parent, IThreadLoop& loop)
        : m_picture(std::make_shared<SharedPicture>()),
          m_window(new CVideoRenderWindow(parent, m_picture)),
          m_repaint(std::make_unique<CCoalescedPost>(loop, [this] { m_window->Refresh(false); }))
    {
    }

    ~CRenderWindowSurface() override
    {
        // A repaint still queued is dropped with the post.
        m_repaint.reset();
        // The post had to go first, because its callback uses m_window.
        m_window->Destroy();
    }

    bool Connect(const VideoSurfaceFormat& format) override
    {
        m_format = format;
        m_window->Show();
        return true;
    }

    void NewSegment() override {}

    // Runs on the pushing thread. A sample that cannot be converted leaves the previous picture in
    // place.
    void Deliver(const VideoSample& sample) override
    {
        if (!SampleToRGB(m_format, sample.data, sample.length, m_back, m_convert))
            return;
        {
            std::lock_guard<std::mutex> lock(m_picture->lock);
            // The swap keeps the locked part short and hands the old buffer back to m_back for the
            // next conversion.
            m_picture->rgb.swap(m_back);
            m_picture->width = m_format.width;
            m_picture->height = m_format.height;
        }
        m_repaint->Request();
    }

    int SetVideoPosition(int x, int y, int width, int height) override
    {
        m_window->SetSize(x, y, width, height);
        m_window->Show();
        m_window->Refresh(false);
        return 1;
    }

    int Repaint(wxDC* dc) override
    {
        if (!dc)
            return 0;
        // The origin is the window's place in its parent, so dc is expected to use the parent's
        // coordinates.
        return m_window->Draw(*dc, m_window->GetPosition()) ? 1 : 0;
    }

    bool CurrentImage(std::vector<std::uint8_t>& rgb, int& width, int& height) override
    {
        std::lock_guard<std::mutex> lock(m_picture->lock);
        if (m_picture->width <= 0)
            return false;
        rgb = m_picture->rgb;
        width = m_picture->width;
        height = m_picture->height;
        return true;
    }

    void SetOverlay(const std::wstring& text, wxWindow* dcWindow) override
    {
        const int dpi = (dcWindow ? dcWindow : m_window)->GetDPI().y;
        {
            std::lock_guard<std::mutex> lock(m_picture->lock);
            m_picture->overlay = text;
            m_picture->dpi = dpi > 0 ? dpi : 96;
        }
        m_window->Refresh(false);
    }

private:
    std::shared_ptr<SharedPicture> m_picture;
    // A raw pointer, since wxWidgets deletes child windows with their parent; the surface has to
    // go before the parent does.
    CVideoRenderWindow* m_window;
    VideoSurfaceFormat m_format;
    // Pushing thread only.
    std::vector<std::uint8_t> m_back;
    CPictureToRGB m_convert;
    std::unique_ptr<CCoalescedPost> m_repaint;
};

class CRenderWindowFactory final : public IVideoSurfaceFactory {
public:
    std::unique_ptr<IVideoSurface> Create(wxWindow* window) override
    {
        IThreadLoop* loop = GetCurrentThreadLoop();
        if (!loop)
            loop = GetMainThreadLoop();
        if (!window || !loop)
            return nullptr;
        return std::make_unique<CRenderWindowSurface>(window, *loop);
    }
};

}  // namespace

IVideoSurfaceFactory& RenderWindowFactory()
{
    static CRenderWindowFactory factory;
    return factory;
}

}  // namespace videoctrl
