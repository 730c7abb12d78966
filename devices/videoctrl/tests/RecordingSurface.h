/*
 * Surfaces made by one factory all write into one shared log, so a test can still read
 * connections, samples and repaints after the surfaces are destroyed. The format given at connect
 * is stamped on the samples that follow. Each delivered sample goes both into the log and into the
 * surface's own copy of the last picture, which CurrentImage converts to RGB. The log has its own
 * lock for what tests read, and the surface has another for its last picture.
 */
#pragma once
// A surface that records what the render graphs hand it, so that the play
// and capture managers and the graphs run headless.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "videoctrl/I420Convert.h"
#include "videoctrl/VideoSurface.h"

namespace videotest {

struct RecordedSample {
    std::vector<std::uint8_t> bytes;
    std::int64_t start = 0;
    std::int64_t stop = 0;
    bool syncPoint = false;
    bool discontinuity = false;
    videoctrl::VideoSurfaceFormat format;
};

// What every surface of one factory saw, kept after the surfaces are gone.
struct SurfaceLog {
    std::mutex lock;
    std::vector<videoctrl::VideoSurfaceFormat> connects;
    std::vector<RecordedSample> samples;
    int segments = 0;
    int destroyed = 0;
    std::vector<std::vector<int>> positions;
    std::wstring overlay;
    int repaints = 0;
    // When false, the log keeps at most the first byte of a sample, so a long run does not pile up
    // pictures: one 352x288 I420 frame is 152064 bytes. Times, flags and format are still
    // recorded.
    bool keepBytes = true;

    std::size_t SampleCount()
    {
        std::lock_guard<std::mutex> l(lock);
        return samples.size();
    }
    std::size_t ConnectCount()
    {
        std::lock_guard<std::mutex> l(lock);
        return connects.size();
    }
    // Returns a copy, so the caller can look at it without the lock while more samples arrive. An
    // empty log gives a default sample with no bytes.
    RecordedSample Last()
    {
        std::lock_guard<std::mutex> l(lock);
        return samples.empty() ? RecordedSample{} : samples.back();
    }
};

class RecordingSurface final : public videoctrl::IVideoSurface {
public:
    explicit RecordingSurface(std::shared_ptr<SurfaceLog> log) : m_log(std::move(log)) {}
    ~RecordingSurface() override
    {
        std::lock_guard<std::mutex> l(m_log->lock);
        ++m_log->destroyed;
    }

    bool Connect(const videoctrl::VideoSurfaceFormat& format) override
    {
        m_format = format;
        std::lock_guard<std::mutex> l(m_log->lock);
        m_log->connects.push_back(format);
        return true;
    }
    void NewSegment() override
    {
        std::lock_guard<std::mutex> l(m_log->lock);
        ++m_log->segments;
    }
    void Deliver(const videoctrl::VideoSample& s) override
    {
        RecordedSample r;
        if (m_log->keepBytes)
            r.bytes.assign(s.data, s.data + s.length);
        else
            r.bytes.assign(s.data, s.data + std::min<std::uint32_t>(s.length, 1));
        r.start = s.start;
        r.stop = s.stop;
        r.syncPoint = s.syncPoint;
        r.discontinuity = s.discontinuity;
        // Samples logged before a reconnect keep the format they came with.
        r.format = m_format;
        {
            // The inner scope releases m_current before the log's lock is taken, so the two are
            // never held together and need no locking order.
            std::lock_guard<std::mutex> l(m_current);
            m_last.assign(s.data, s.data + s.length);
        }
        std::lock_guard<std::mutex> l(m_log->lock);
        m_log->samples.push_back(std::move(r));
    }
    int SetVideoPosition(int x, int y, int w, int h) override
    {
        std::lock_guard<std::mutex> l(m_log->lock);
        m_log->positions.push_back({x, y, w, h});
        return 1;
    }
    int Repaint(wxDC*) override
    {
        std::lock_guard<std::mutex> l(m_log->lock);
        ++m_log->repaints;
        return 1;
    }
    bool CurrentImage(std::vector<std::uint8_t>& rgb, int& width, int& height) override
    {
        std::lock_guard<std::mutex> l(m_current);
        // Before the first sample there is no picture, and the outputs stay untouched.
        if (m_last.empty())
            return false;
        width = m_format.width;
        height = m_format.height;
        return videoctrl::SampleToRGB(m_format, m_last.data(), static_cast<std::uint32_t>(m_last.size()), rgb,
                                      m_convert);
    }
    void SetOverlay(const std::wstring& text, wxWindow*) override
    {
        std::lock_guard<std::mutex> l(m_log->lock);
        m_log->overlay = text;
    }

private:
    std::shared_ptr<SurfaceLog> m_log;
    videoctrl::VideoSurfaceFormat m_format;
    std::mutex m_current;
    std::vector<std::uint8_t> m_last;
    videoctrl::CPictureToRGB m_convert;
};

class RecordingFactory final : public videoctrl::IVideoSurfaceFactory {
public:
    std::unique_ptr<videoctrl::IVideoSurface> Create(wxWindow*) override
    {
        // Counted before the failure check, so refused attempts count too.
        ++creations;
        if (fail)
            return nullptr;
        return std::make_unique<RecordingSurface>(log);
    }

    // Each surface shares ownership, which keeps the log valid even if a surface outlives the
    // factory.
    std::shared_ptr<SurfaceLog> log = std::make_shared<SurfaceLog>();
    std::atomic<int> creations{0};
    std::atomic<bool> fail{false};
};

}  // namespace videotest
