/*
 * Lists capture devices and opens 16-bit capture and playout streams through PortAudio. Each query
 * or open takes one process-wide lock and initialises PortAudio; a failure releases it at once,
 * while a started stream releases it in its destructor. From then on PortAudio's own thread calls
 * the sink or source without that lock, so both must outlive the stream object, which the caller
 * has to delete.
 */
#include "PaBackend.h"

#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <mutex>

namespace {

// PortAudio's set-up calls are not safe from two threads at once.
std::mutex& PaMutex()
{
    // Built at first use, so the lock exists even when another static object's constructor is the
    // first to need it.
    static std::mutex mutex;
    return mutex;
}

// PortAudio must already be initialised here and in the two functions below. The lookup gives a
// negative error code when ALSA is not available.
PaHostApiIndex PreferredHostApi()
{
    const PaHostApiIndex alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    return alsa >= 0 ? alsa : Pa_GetDefaultHostApi();
}

PaDeviceIndex DefaultInput()
{
    const PaHostApiInfo* api = Pa_GetHostApiInfo(PreferredHostApi());
    return api ? api->defaultInputDevice : paNoDevice;
}

PaDeviceIndex DefaultOutput()
{
    const PaHostApiInfo* api = Pa_GetHostApiInfo(PreferredHostApi());
    return api ? api->defaultOutputDevice : paNoDevice;
}

class CPaStream : public IAudioStream {
public:
    explicit CPaStream(PaStream* stream) : m_stream(stream)
    {
        // PortAudio gives seconds: 0.02 becomes 20000 µs. It is read once, and stays 0 when there
        // is no information or the stream only captures.
        if (const PaStreamInfo* info = Pa_GetStreamInfo(stream))
            m_outputLatencyUs = static_cast<std::int64_t>(info->outputLatency * 1e6);
    }
    // Must not run on the stream's callback thread, since the abort waits for that thread to end.
    // It waits with the lock held, so a callback that opened or closed another stream could block
    // both for ever.
    ~CPaStream() override
    {
        std::lock_guard<std::mutex> guard(PaMutex());
        // Aborted, not drained: a sound server that stops asking for
        // samples would keep a drain, and the caller, waiting for ever.
        Pa_AbortStream(m_stream);
        // The close needs PortAudio still initialised, so the terminate that matches the opening
        // call's initialise comes last.
        Pa_CloseStream(m_stream);
        Pa_Terminate();
    }

    std::int64_t OutputLatencyUs() const override { return m_outputLatencyUs; }

private:
    PaStream* m_stream;
    std::int64_t m_outputLatencyUs = 0;
};

int CaptureCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user)
{
    // The sink is given bytes, not samples: 320 mono frames make 640. A call without input is
    // skipped and the stream goes on.
    if (input)
        static_cast<IAudioCaptureSink*>(user)->OnCapturedPcm(static_cast<const short*>(input),
                                                             static_cast<int>(frames * 2));
    return paContinue;
}

// The source fills frames of interleaved 16-bit samples of each channel.
template <int Channels>
int PlayoutCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* user)
{
    // The size is in bytes again: 160 stereo frames make 640. The channel count is a template
    // argument because PortAudio hands the callback only the one user pointer.
    if (output)
        static_cast<IAudioPlayoutSource*>(user)->OnPlayoutRequest(static_cast<short*>(output),
                                                                  static_cast<int>(frames * 2 * Channels));
    return paContinue;
}

// Opens and starts a stream under the PortAudio lock; null (PortAudio
// released again) on any failure.
IAudioStream* OpenStream(const PaStreamParameters* input, const PaStreamParameters* output, double rate,
                         unsigned long frames, PaStreamCallback* callback, void* user)
{
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, input, output, rate, frames, paClipOff, callback, user) != paNoError) {
        Pa_Terminate();
        return nullptr;
    }
    // ALSA's callback thread runs at normal priority unless asked, and on a
    // busy machine then comes late and uneven, which the jitter buffer and
    // the echo canceller's pairing pay for. Where the process may not raise
    // it, the stream starts at normal priority.
    const PaDeviceInfo* device = Pa_GetDeviceInfo(input ? input->device : output->device);
    // The scheduling call treats the stream as ALSA's own type, so it must not be made for a
    // stream of another host API.
    const bool alsa = device && device->hostApi == Pa_HostApiTypeIdToHostApiIndex(paALSA);
    if (alsa)
        PaAlsa_EnableRealtimeScheduling(stream, 1);
    // The callback thread is created by the start, so the priority request has to come before it,
    // and has to be withdrawn before the second try.
    bool started = Pa_StartStream(stream) == paNoError;
    if (!started && alsa) {
        PaAlsa_EnableRealtimeScheduling(stream, 0);
        started = Pa_StartStream(stream) == paNoError;
    }
    if (!started) {
        Pa_CloseStream(stream);
        Pa_Terminate();
        return nullptr;
    }
    return new CPaStream(stream);
}

class CPaBackend : public IAudioBackend {
public:
    // The default input comes first, then the other inputs of the preferred host API in
    // PortAudio's order. The indices belong to the current device scan: when no stream keeps
    // PortAudio initialised, the next initialise scans again and may number devices differently.
    std::vector<AudioCaptureDevice> CaptureDevices() override
    {
        std::vector<AudioCaptureDevice> devices;
        std::lock_guard<std::mutex> guard(PaMutex());
        if (Pa_Initialize() != paNoError)
            return devices;
        const PaHostApiIndex api = PreferredHostApi();
        const PaDeviceIndex preferred = DefaultInput();
        const PaDeviceIndex count = Pa_GetDeviceCount();
        auto add = [&](PaDeviceIndex index) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
            // Playback-only devices have no input channels and are left out here, for the default
            // device as for the rest.
            if (!info || info->maxInputChannels <= 0)
                return;
            const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
            devices.push_back({info->name ? info->name : "", host && host->name ? host->name : "", index});
        };
        if (preferred >= 0)
            add(preferred);
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (i != preferred && info && info->hostApi == api)
                add(i);
        }
        Pa_Terminate();
        return devices;
    }

    IAudioStream* OpenCapture(int device, IAudioCaptureSink& sink) override
    {
        std::lock_guard<std::mutex> guard(PaMutex());
        if (Pa_Initialize() != paNoError)
            return nullptr;
        PaStreamParameters input{};
        // A negative index or one past the end selects the default: with 4 devices, 5 does. The
        // default may itself be paNoDevice, which is negative and is refused below.
        input.device = device >= 0 && device < Pa_GetDeviceCount() ? device : DefaultInput();
        const PaDeviceInfo* info = input.device >= 0 ? Pa_GetDeviceInfo(input.device) : nullptr;
        if (!info || info->maxInputChannels <= 0) {
            Pa_Terminate();
            return nullptr;
        }
        input.channelCount = 1;
        input.sampleFormat = paInt16;
        input.suggestedLatency = info->defaultLowInputLatency;
        // 320 frames at 16 kHz make 20 ms per callback. The callback casts the void pointer back
        // to IAudioCaptureSink, so exactly that type must go in; a derived class's pointer could
        // have a different address.
        return OpenStream(&input, nullptr, 16000.0, 320, CaptureCallback, static_cast<IAudioCaptureSink*>(&sink));
    }

    IAudioStream* OpenPlayout(int sampleRate, int channels, IAudioPlayoutSource& source) override
    {
        std::lock_guard<std::mutex> guard(PaMutex());
        if (Pa_Initialize() != paNoError)
            return nullptr;
        PaStreamParameters output{};
        output.device = DefaultOutput();
        const PaDeviceInfo* info = output.device >= 0 ? Pa_GetDeviceInfo(output.device) : nullptr;
        // Only one and two channels have a callback instance below. A device with fewer channels
        // than asked for is refused, not mixed down.
        if (!info || (channels != 1 && channels != 2) || info->maxOutputChannels < channels) {
            Pa_Terminate();
            return nullptr;
        }
        output.channelCount = channels;
        output.sampleFormat = paInt16;
        output.suggestedLatency = info->defaultLowOutputLatency;
        // Both 320 frames at 16000 Hz and 160 at 8000 Hz last 20 ms. Other rates also get 160
        // frames and so shorter callbacks, 10 ms at 16 frames per millisecond being out of reach:
        // 48000 Hz gives about 3.3 ms.
        return OpenStream(nullptr, &output, sampleRate, sampleRate == 16000 ? 320 : 160,
                          channels == 2 ? PlayoutCallback<2> : PlayoutCallback<1>,
                          static_cast<IAudioPlayoutSource*>(&source));
    }
};

}  // namespace

// One stateless instance shared by all callers, who must not delete it.
IAudioBackend& PortAudioBackend()
{
    static CPaBackend backend;
    return backend;
}
