#include "videoctrl/VideoPlayMgr.h"

namespace videoctrl {

bool CVideoPlayMgr::AcceptableSize(int width, int height)
{
    // The size comes from the network: it is checked before anything of
    // that size is allocated.
    return width % 2 == 0 && height % 2 == 0 && width >= 16 && width <= 1920 && height >= 16 && height <= 1088 &&
           static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 3 < CVideoOutputPin::kBufferSize;
}

CVideoPlayMgr::CVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window, IThreadLoop& loop,
                             IVideoSurfaceFactory& surfaces)
    : m_notify(notify),
      m_window(window),
      m_graph(surfaces),
      m_rebuild(std::make_unique<CCoalescedPost>(loop, [this] { Rebuild(); }))
{
    // Card stream pictures come on the card player's thread, as it delivers
    // them (YV12, for a graph built in YV12).
    m_decoder.SetPictureSink([this](const std::uint8_t* picture, std::uint32_t size, int width, int height) {
        m_graph.Push(picture, size, width, height, m_tag.load());
    });
}

void CVideoPlayMgr::PlayVideoFrame(const std::uint8_t* frame, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_playLock);
    VideoFrameView view;
    if (m_released || !ReadVideoFrame(frame, length, view))
        return;
    if (view.head.keyFrame) {
        // A key frame without a picture, or of a size this player will not
        // take, is dropped before it changes anything: deltas after it must
        // not reach a decoder that saw no key frame.
        if (!view.hasFormat || !view.picture || !AcceptableSize(view.head.width, view.head.height))
            return;
        m_waitKey = false;
        const int codec = view.head.codec;
        if (!m_decoder.Matches(codec, view.head.width, view.head.height)) {
            // Opened here, on the receiving thread; the graph follows on the
            // creating thread, and pictures decoded before it exists are not
            // shown (they carry the new tag).
            if (!m_decoder.Open(codec, view.head.width, view.head.height))
                return;
            ++m_tag;
            {
                std::lock_guard<std::mutex> format(m_formatLock);
                m_wanted = {codec, view.head.width, view.head.height, m_tag.load()};
            }
            m_rebuild->Request();
        }
    } else if (m_waitKey) {
        return;
    }
    if (m_decoder.Decode(view.picture, static_cast<std::uint32_t>(view.pictureLength)))
        m_graph.Push(m_decoder.Output(), m_decoder.OutputLength(), m_decoder.Width(), m_decoder.Height(), m_tag.load());
}

void CVideoPlayMgr::Rebuild()
{
    Format wanted;
    {
        std::lock_guard<std::mutex> format(m_formatLock);
        wanted = m_wanted;
    }
    m_graph.TearDown();
    // Card stream pictures come as the card player delivers them.
    const COLOR_SPACE_TYPE space = wanted.codec == VIDEO_CODEC_CARD ? COLOR_SPACE_YV12 : COLOR_SPACE_RGB24;
    if (m_graph.Build(m_window, static_cast<std::uint16_t>(wanted.width), static_cast<std::uint16_t>(wanted.height),
                      space, wanted.tag))
        m_notify.OnVideoPlayState(true);
}

int CVideoPlayMgr::SetVideoPosition(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    return m_graph.SetVideoPosition(x, y, width, height);
}

void CVideoPlayMgr::Release()
{
    {
        // Waits for a PlayVideoFrame in progress, which never waits for
        // this thread.
        std::lock_guard<std::mutex> lock(m_playLock);
        m_released = true;
        m_decoder.Close();
    }
    // A rebuild still queued is dropped.
    m_rebuild.reset();
    m_graph.TearDown();
    m_notify.OnVideoPlayState(false);
    delete this;
}

IVideoPlayMgr* CreatePlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window, IVideoSurfaceFactory& surfaces)
{
    IThreadLoop* loop = GetCurrentThreadLoop();
    if (!loop) {
        notify.OnVideoPlayState(false);
        return nullptr;
    }
    return new CVideoPlayMgr(notify, window, *loop, surfaces);
}

}  // namespace videoctrl
