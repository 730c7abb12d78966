#pragma once
// Where a file's sound plays: a stream of the library's own on the default
// output, 16000 Hz interleaved stereo, pulled by the sound system's thread.
//
// Threads: opened and destroyed on the owner's thread; the fill function
// runs on the stream's thread. Destroying the output stops the stream and
// returns only when no fill is under way.
#include <cstdint>
#include <functional>
#include <memory>

namespace mediafile {

constexpr int kOutputRate = 16000;

// Fills frames x 2 samples, left first.
using AudioFillFn = std::function<void(std::int16_t* stereo, int frames)>;

class IMediaAudioOutput {
public:
    virtual ~IMediaAudioOutput() = default;
    // How long a sample handed to the fill function takes to be heard.
    virtual std::int64_t LatencyUs() const = 0;
};

// Null when there is no output device.
using MediaAudioOutputFactory = std::function<std::unique_ptr<IMediaAudioOutput>(AudioFillFn fill)>;

// The default output of the audio library's sound system (PortAudio, whose
// ALSA pulse plugin reaches the sound server), started; null when it cannot
// be opened.
std::unique_ptr<IMediaAudioOutput> OpenDefaultAudioOutput(AudioFillFn fill);

}  // namespace mediafile
