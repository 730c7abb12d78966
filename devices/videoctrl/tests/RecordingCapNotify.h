#pragma once
// A capture manager's notify side that keeps what it hears: every frame,
// every state, and a switch for IsVideoCapEnable. Thread-safe: frames come
// on the source's thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "interfaces/IVideoCap.h"

namespace videotest {

class RecordingCapNotify : public IVideoCapNotify {
public:
    using Bytes = std::vector<std::uint8_t>;

    void OnVideoCapData(const std::uint8_t* data, std::uint32_t length) override
    {
        std::lock_guard<std::mutex> l(lock);
        if (frames.empty())
            OnFirstFrame();
        frames.emplace_back(data, data + length);
    }
    void OnVideoCapState(bool open) override
    {
        std::lock_guard<std::mutex> l(lock);
        states.push_back(open);
    }
    bool IsVideoCapEnable() override { return enabled.load(); }

    std::size_t Count()
    {
        std::lock_guard<std::mutex> l(lock);
        return frames.size();
    }
    std::vector<Bytes> Frames()
    {
        std::lock_guard<std::mutex> l(lock);
        return frames;
    }

    std::mutex lock;
    std::vector<Bytes> frames;
    std::vector<bool> states;
    std::atomic<bool> enabled{true};

protected:
    // On the source's thread, under lock, as the first frame comes in.
    virtual void OnFirstFrame() {}
};

}  // namespace videotest
