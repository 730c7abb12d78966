#include "mediafile/AudioOutput.h"

#include <portaudio.h>

#include <mutex>

namespace mediafile {

namespace {

// PortAudio's set-up calls are not safe from two threads at once; it counts
// its initialisations, so every open stream holds one.
std::mutex& PaMutex()
{
    static std::mutex mutex;
    return mutex;
}

PaDeviceIndex DefaultOutput()
{
    const PaHostApiIndex alsa = Pa_HostApiTypeIdToHostApiIndex(paALSA);
    const PaHostApiInfo* api = Pa_GetHostApiInfo(alsa >= 0 ? alsa : Pa_GetDefaultHostApi());
    return api ? api->defaultOutputDevice : paNoDevice;
}

class CPaOutput final : public IMediaAudioOutput {
public:
    explicit CPaOutput(AudioFillFn fill) : m_fill(std::move(fill)) {}

    ~CPaOutput() override
    {
        if (!m_stream)
            return;
        std::lock_guard<std::mutex> guard(PaMutex());
        // Aborted, not drained: the sound server may not ask for the rest,
        // and what is still buffered is of a file that is going away.
        Pa_AbortStream(m_stream);
        Pa_CloseStream(m_stream);
        Pa_Terminate();
    }

    bool Open()
    {
        std::lock_guard<std::mutex> guard(PaMutex());
        if (Pa_Initialize() != paNoError)
            return false;
        PaStreamParameters output{};
        output.device = DefaultOutput();
        const PaDeviceInfo* info = output.device >= 0 ? Pa_GetDeviceInfo(output.device) : nullptr;
        if (!info || info->maxOutputChannels < 2) {
            Pa_Terminate();
            return false;
        }
        output.channelCount = 2;
        output.sampleFormat = paInt16;
        // A file is not a conversation: a steady stream matters more than
        // the lowest latency, and the video waits for the sound anyway.
        output.suggestedLatency = info->defaultHighOutputLatency;
        PaStream* stream = nullptr;
        if (Pa_OpenStream(&stream, nullptr, &output, kOutputRate, 320, paClipOff, &CPaOutput::Callback, this) !=
            paNoError) {
            Pa_Terminate();
            return false;
        }
        if (Pa_StartStream(stream) != paNoError) {
            Pa_CloseStream(stream);
            Pa_Terminate();
            return false;
        }
        m_stream = stream;
        if (const PaStreamInfo* streamInfo = Pa_GetStreamInfo(stream))
            m_latencyUs = static_cast<std::int64_t>(streamInfo->outputLatency * 1e6);
        return true;
    }

    std::int64_t LatencyUs() const override { return m_latencyUs; }

private:
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* user)
    {
        if (output)
            static_cast<CPaOutput*>(user)->m_fill(static_cast<std::int16_t*>(output), static_cast<int>(frames));
        return paContinue;
    }

    AudioFillFn m_fill;
    PaStream* m_stream = nullptr;
    std::int64_t m_latencyUs = 0;
};

}  // namespace

std::unique_ptr<IMediaAudioOutput> OpenDefaultAudioOutput(AudioFillFn fill)
{
    auto output = std::make_unique<CPaOutput>(std::move(fill));
    if (!output->Open())
        return nullptr;
    return output;
}

}  // namespace mediafile
