#pragma once
// The render graphs: pictures the program produces (decoded frames, camera
// and card pictures) pushed through the output pin onto a surface in the
// caller's window. The preview variant shows I420 and is rebuilt when the
// picture size changes; the play variant shows RGB24 (converted from the
// decoder's I420 on the pushing thread) or YV12 as pushed, with a text
// overlay.
//
// Threads: Build, TearDown, Resize, SetVideoPosition, RepaintVideo,
// SaveSnapshot and the overlay on the building thread; Push on a pushing
// thread. A push and a tear-down never overlap: the tear-down waits for a
// push in progress, which never waits for the building thread. Pushes on a
// graph that is not running are ignored.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "videoctrl/I420Convert.h"
#include "videoctrl/VideoOutputPin.h"
#include "videoctrl/VideoSurface.h"

namespace videoctrl {

class CVideoGraphBase {
public:
    explicit CVideoGraphBase(IVideoSurfaceFactory& factory) : m_factory(factory) {}
    virtual ~CVideoGraphBase();
    CVideoGraphBase(const CVideoGraphBase&) = delete;
    CVideoGraphBase& operator=(const CVideoGraphBase&) = delete;

    void TearDown();
    bool IsRunning() const;
    // 0 when there is no surface.
    int SetVideoPosition(int x, int y, int width, int height);
    int RepaintVideo(wxWindow* window, wxDC* dc);
    // The current picture as a 32-bit bottom-up bitmap file; false without a
    // picture or when the file cannot be written.
    bool SaveSnapshot(const std::wstring& path);

    // What the pin offers and has pushed (for the surface and for tests).
    VideoSurfaceFormat Format() const;

protected:
    bool BuildSurface(wxWindow* window, int width, int height, COLOR_SPACE_TYPE colourSpace);
    // Caller holds m_lock.
    bool PushLocked(const std::uint8_t* data, std::uint32_t length);
    virtual void OnTornDown() {}

    mutable std::mutex m_lock;
    std::unique_ptr<IVideoSurface> m_surface;
    CVideoOutputPin m_pin;

private:
    IVideoSurfaceFactory& m_factory;
};

class CVideoRenderGraph final : public CVideoGraphBase {
public:
    using CVideoGraphBase::CVideoGraphBase;
    ~CVideoRenderGraph() override;

    bool Build(wxWindow* window, std::uint16_t width, std::uint16_t height);
    // A picture of the current size with the current tick.
    void Push(const std::uint8_t* data, std::uint32_t length);
    // Same size: nothing happens and true. Otherwise built again in I420.
    bool Resize(std::uint16_t width, std::uint16_t height);

    std::uint16_t Width() const { return m_width.load(); }
    std::uint16_t Height() const { return m_height.load(); }

private:
    void OnTornDown() override;

    wxWindow* m_window = nullptr;
    std::atomic<std::uint16_t> m_width{0};
    std::atomic<std::uint16_t> m_height{0};
};

class CVideoPlayGraph final : public CVideoGraphBase {
public:
    using CVideoGraphBase::CVideoGraphBase;
    ~CVideoPlayGraph() override;

    // Built for pictures of width x height in RGB24 or YV12; the size is
    // kept even when the build fails. tag names what the graph is built for:
    // only pictures pushed with the same tag are shown.
    bool Build(wxWindow* window, std::uint16_t width, std::uint16_t height, COLOR_SPACE_TYPE colourSpace,
               std::uint64_t tag = 0);
    // A decoded I420 picture (YV12 for a YV12 graph) of width x height; a
    // picture of another size or tag is not shown.
    bool Push(const std::uint8_t* picture, std::uint32_t length, int width, int height, std::uint64_t tag = 0);

    void SetOSDText(wxWindow* window, const std::wstring& text);
    void ClearOSDText();

    // Any thread.
    std::uint16_t Width() const { return m_width.load(); }
    std::uint16_t Height() const { return m_height.load(); }

private:
    std::atomic<std::uint16_t> m_width{0};
    std::atomic<std::uint16_t> m_height{0};
    std::uint64_t m_tag = 0;
    CPictureToRGB m_toRGB;
    std::vector<std::uint8_t> m_rgb;
};

}  // namespace videoctrl
