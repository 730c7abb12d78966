#pragma once
// The sound system under the audio engine's capture and playout managers:
// PortAudio on its ALSA host API (whose pulse plugin reaches the sound
// server), or a backend a test installs. Streams are 16-bit mono.
//
// Threads: the backend's functions are called on the callers of the
// engine's exports; a stream calls its sink or source on a thread of its
// own, and deleting the stream returns only when no call is under way.
#include "interfaces/KVExport.h"

#include <cstdint>
#include <string>
#include <vector>

class IAudioCaptureSink {
public:
    virtual void OnCapturedPcm(const short* pcm, int bytes) = 0;

protected:
    ~IAudioCaptureSink() = default;
};

class IAudioPlayoutSource {
public:
    // Fills bytes of pcm.
    virtual void OnPlayoutRequest(short* pcm, int bytes) = 0;

protected:
    ~IAudioPlayoutSource() = default;
};

// An open, running stream; deleting it stops and closes it.
class IAudioStream {
public:
    virtual ~IAudioStream() = default;
    // How long a played sample takes from the source to the device, in
    // microseconds (0 when the backend does not know).
    virtual std::int64_t OutputLatencyUs() const { return 0; }
};

struct AudioCaptureDevice {
    std::string name;
    std::string hostApi;  // empty when unknown
    int device = -1;      // the backend's own number
};

class IAudioBackend {
public:
    virtual ~IAudioBackend() = default;
    // The capture devices, the default input first; empty when there are none.
    virtual std::vector<AudioCaptureDevice> CaptureDevices() = 0;
    // 16000 Hz, 320 frames a block. Null when the stream cannot be opened.
    virtual IAudioStream* OpenCapture(int device, IAudioCaptureSink& sink) = 0;
    // 1 or 2 channels, interleaved: the source fills bytes of them.
    virtual IAudioStream* OpenPlayout(int sampleRate, int channels, IAudioPlayoutSource& source) = 0;
};

// Test hook: the backend every later stream and device query uses (not
// owned; it must outlive them); null restores PortAudio. Call it while no
// stream is open.
KVAUDIOCTRL_API void SetAudioBackendForTest(IAudioBackend* backend);

// The backend streams are opened on: the test's, else PortAudio. Other
// media libraries of the process open theirs here too, so that PortAudio's
// set-up calls never run on two threads at once.
KVAUDIOCTRL_API IAudioBackend& CurrentAudioBackend();
