#pragma once
// The media clock of a playing file: the file time now, in microseconds.
// It runs on the base clock (GetTimestamp, which tests drive) from the last
// time it was set; with sound, the output sets it at every pull to the time
// of the sample being heard, so that the pictures follow the sound.
//
// Not locked: the player holds its lock around every call.
#include <cstdint>

namespace mediafile {

class CPlaybackClock {
public:
    std::int64_t NowUs() const;
    // The file time is us from now on.
    void Set(std::int64_t us);
    // Holding keeps the time where it is; running moves it on from there.
    void Hold();
    void Run();
    bool Running() const { return m_running; }

private:
    std::int64_t m_us = 0;
    std::uint32_t m_wallMs = 0;
    bool m_running = false;
};

}  // namespace mediafile
