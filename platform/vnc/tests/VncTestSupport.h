/*
 * Gives a test both ends of a session to hold: it sets the picture the server grabs and reads back
 * the input the server passes on. The source and the recorder are given away to the server, so
 * their state sits in Shared objects that the test keeps through a shared_ptr and reaches under
 * their mutex. The channel copies each frame into a queue and delivers it from its own thread,
 * outside its lock. Waiting is done by polling, since the results appear on other threads.
 */
#pragma once
// What the VNC layer's tests share: a picture standing for the screen, a
// recorder standing for the input, and a channel that carries frames one way
// on a thread of its own (as the host's channel does) and can be cut.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ScreenSource.h"

namespace kvvnc::test {

// The condition is tried before the clock, so it runs at least once even with a timeout of zero.
// It runs on the caller's thread and takes whatever locks it needs itself.
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Pixels 0x00RRGGBB, a block pattern of few colours (sent without loss) or
// a gradient (many colours, where the JPEG quality shows).
inline std::vector<std::uint32_t> Blocks(int w, int h, int seed)
{
    // Blocks of 16 pixels take their colour from the sum of their column, row and seed: at x 20, y
    // 40 with seed 3 that is 1 + 2 + 3 = 6, modulo 6 the first colour. Seeds that differ by a
    // multiple of 6 give the same picture.
    static const std::uint32_t kColours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000, 0x808000};
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = kColours[(x / 16 + y / 16 + seed) % 6];
    return px;
}

// Red grows with x, green with y, and blue jumps from pixel to pixel. At x 160, y 100 of 320 by
// 200 the pixel is 0x7f7f74.
inline std::vector<std::uint32_t> Gradient(int w, int h)
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = (static_cast<std::uint32_t>(x * 255 / w) << 16) |
                                                      (static_cast<std::uint32_t>(y * 255 / h) << 8) |
                                                      static_cast<std::uint32_t>(((x * 7) ^ (y * 13)) & 0xff);
    return px;
}

class CPatternSource final : public IScreenSource {
public:
    struct Shared {
        std::mutex mutex;
        int w = 0, h = 0;
        std::vector<std::uint32_t> px;
        // Set by the test along with new pixels, cleared by the next grab that copies.
        bool dirty = false;
        Area window;  // where window 42 shows
    };
    explicit CPatternSource(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}

    // Reports failure while no width has been set.
    bool ScreenSize(int& w, int& h) override
    {
        std::lock_guard lock(m_s->mutex);
        w = m_s->w;
        h = m_s->h;
        return w > 0;
    }
    bool WindowArea(VncWindow window, Area& out) override
    {
        std::lock_guard lock(m_s->mutex);
        if (window != 42)
            return false;
        out = m_s->window;
        return true;
    }
    // Copies the area, which must lie within the screen, into a buffer packed to the area's own
    // width. For the area 10, 20 of a screen 320 wide the first row starts at pixel 20 * 320 + 10
    // = 6410. Without a change or a full request, neither the buffer nor the list is touched.
    void Grab(const Area& a, std::uint32_t* fb, bool full, std::vector<Area>& changed) override
    {
        std::lock_guard lock(m_s->mutex);
        if (!full && !m_s->dirty)
            return;
        m_s->dirty = false;
        for (int y = 0; y < a.h; ++y)
            std::memcpy(fb + static_cast<std::size_t>(y) * a.w,
                        &m_s->px[static_cast<std::size_t>(y + a.y) * m_s->w + a.x], static_cast<std::size_t>(a.w) * 4);
        // Relative to the grabbed area, not the screen, hence the origin 0, 0.
        changed.push_back(Area{0, 0, a.w, a.h});
    }

private:
    std::shared_ptr<Shared> m_s;
};

// The width is that of the whole picture. The result is packed like a grab's buffer, so it can be
// compared with what the viewer shows.
inline std::vector<std::uint32_t> Crop(const std::vector<std::uint32_t>& px, int w, const Area& a)
{
    std::vector<std::uint32_t> out;
    for (int y = a.y; y < a.y + a.h; ++y)
        out.insert(out.end(), px.begin() + y * w + a.x, px.begin() + y * w + a.x + a.w);
    return out;
}

// One record for both kinds of input: the key flag tells which, and the fields of the other kind
// stay zero or false.
struct InputRecord {
    bool key;
    int x, y, mask;
    std::uint32_t keysym;
    bool down;
};

class CInputRecorder final : public IInputSink {
public:
    struct Shared {
        std::mutex mutex;
        std::vector<InputRecord> events;
        // Takes the mutex itself, so it must not be called by a holder of it.
        std::size_t Count()
        {
            std::lock_guard lock(mutex);
            return events.size();
        }
    };
    explicit CInputRecorder(std::shared_ptr<Shared> s) : m_s(std::move(s)) {}
    void Pointer(int x, int y, int mask) override
    {
        std::lock_guard lock(m_s->mutex);
        m_s->events.push_back(InputRecord{false, x, y, mask, 0, false});
    }
    void Key(std::uint32_t keysym, bool down) override
    {
        std::lock_guard lock(m_s->mutex);
        m_s->events.push_back(InputRecord{true, 0, 0, 0, keysym, down});
    }

private:
    std::shared_ptr<Shared> m_s;
};

// One direction of the host's channel: frames in order, on its own thread;
// while cut, what is sent is lost.
class CChannel {
public:
    explicit CChannel(std::function<void(const void*, int)> deliver) : m_deliver(std::move(deliver))
    {
        m_thread = std::thread([this] { Run(); });
    }
    // Frames still queued are dropped. The join waits for a delivery under way, so the channel
    // must not be destroyed from its own callback.
    ~CChannel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void Send(const void* d, int n)
    {
        std::lock_guard lock(m_mutex);
        // Counted before the cut is looked at: bytes lost on a cut link are included.
        m_bytes += static_cast<std::size_t>(n);
        if (m_cut)
            return;
        const auto* p = static_cast<const std::uint8_t*>(d);
        // The bytes are copied, so the caller's buffer is free again on return.
        m_queue.emplace_back(p, p + n);
        m_cv.notify_all();
    }
    void SetCut(bool cut)
    {
        std::lock_guard lock(m_mutex);
        // Affects only later sends; frames already queued are still delivered.
        m_cut = cut;
    }
    std::size_t Bytes()
    {
        std::lock_guard lock(m_mutex);
        return m_bytes;
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (true) {
            m_cv.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            auto frame = std::move(m_queue.front());
            m_queue.pop_front();
            // Delivery runs unlocked, so the callback may send, even into this channel, and other
            // senders are not held up.
            lock.unlock();
            m_deliver(frame.data(), static_cast<int>(frame.size()));
            lock.lock();
        }
    }

    std::function<void(const void*, int)> m_deliver;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::vector<std::uint8_t>> m_queue;
    std::size_t m_bytes = 0;
    bool m_cut = false;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace kvvnc::test
