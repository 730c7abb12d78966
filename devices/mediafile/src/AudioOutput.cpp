#include "mediafile/AudioOutput.h"

#include "audioctrl/AudioBackend.h"

namespace mediafile {

namespace {

// A stereo playout stream of the audio library's backend, the one every
// stream of the process goes through.
class CBackendOutput final : public IMediaAudioOutput, private IAudioPlayoutSource {
public:
    explicit CBackendOutput(AudioFillFn fill) : m_fill(std::move(fill)) {}

    ~CBackendOutput() override { m_stream.reset(); }

    bool Open()
    {
        m_stream.reset(CurrentAudioBackend().OpenPlayout(kOutputRate, 2, *this));
        return m_stream != nullptr;
    }

    std::int64_t LatencyUs() const override { return m_stream->OutputLatencyUs(); }

private:
    // The stream's thread; bytes of interleaved stereo.
    void OnPlayoutRequest(short* pcm, int bytes) override { m_fill(pcm, bytes / 4); }

    AudioFillFn m_fill;
    std::unique_ptr<IAudioStream> m_stream;
};

}  // namespace

std::unique_ptr<IMediaAudioOutput> OpenDefaultAudioOutput(AudioFillFn fill)
{
    auto output = std::make_unique<CBackendOutput>(std::move(fill));
    if (!output->Open())
        return nullptr;
    return output;
}

}  // namespace mediafile
