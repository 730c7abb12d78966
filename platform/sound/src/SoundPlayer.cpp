/*
 * Plays wave files through ALSA on one worker thread. Callers put a path into a single request
 * slot under m_lock and wake the worker, which takes it, reads the whole file into memory and
 * writes it to the device in short pieces. Between pieces it checks whether a newer request or the
 * end of the player is waiting, which is how one sound replaces another. The outcome and the
 * finished count are stored under the same lock once a request is done.
 */
#include "sound/SoundPlayer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <fstream>

#include "base/TextConv.h"

namespace {

// ALSA reports a missing device on stderr as well; the player says it once
// through its outcome instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Builds the value byte by byte, lowest first, so neither the host's byte order nor alignment
// matters: 44 AC 00 00 gives 44100.
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint16_t Le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Notification sounds are short; a larger file is not one.
constexpr std::uintmax_t kMaxWaveBytes = 32u << 20;

}  // namespace

CSoundPlayer::CSoundPlayer(std::string device) : m_device(std::move(device))
{
    // The handler is set for the whole process, so ALSA errors from other code in the program are
    // silenced too.
    snd_lib_error_set_handler(&QuietAlsa);
    // Started in the body, when all members exist, because Run uses the lock and the flags at
    // once.
    m_thread = std::thread([this] { Run(); });
}

// Setting m_quit makes a playing sound stop at its next check, and join waits for that. A request
// still in the slot is dropped, since Run tests m_quit first.
CSoundPlayer::~CSoundPlayer()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

// There is one slot and no queue: a request not yet taken is overwritten by the next and never
// counts as finished.
void CSoundPlayer::Request(std::string path, bool loop)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_pending = std::move(path);
        m_pendingLoop = loop;
        m_hasPending = true;
    }
    m_wake.notify_all();
}

void CSoundPlayer::Play(const std::wstring& path)
{
    Request(WCS2FSPath(path), false);
}

void CSoundPlayer::PlayLooped(const std::wstring& path)
{
    Request(WCS2FSPath(path), true);
}

void CSoundPlayer::Stop()
{
    // An empty request: it ends the sound that plays and plays nothing.
    Request(std::string(), false);
}

CSoundPlayer::OUTCOME CSoundPlayer::LastOutcome() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_last;
}

unsigned CSoundPlayer::FinishedCount() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_finished;
}

// Only looks at the flags. The request stays in the slot for Run to take after PlayOne has
// returned.
bool CSoundPlayer::Cancelled()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_quit || m_hasPending;
}

// The worker's loop: waits for a request, plays it with the lock released so that callers are not
// held up, then records how it ended.
void CSoundPlayer::Run()
{
    for (;;) {
        std::string path;
        bool loop = false;
        {
            std::unique_lock<std::mutex> g(m_lock);
            // The condition is tested before waiting, so a request made before the thread got here
            // is not missed.
            m_wake.wait(g, [this] { return m_quit || m_hasPending; });
            if (m_quit)
                return;
            path = std::move(m_pending);
            loop = m_pendingLoop;
            // Cleared before playing starts; otherwise Cancelled would take this very request for
            // a newer one and stop it at once.
            m_hasPending = false;
        }
        // A Stop request ends here and changes neither the last outcome nor the finished count.
        if (path.empty())
            continue;
        OUTCOME outcome = PlayOne(path);
        // All rounds of a looped sound count as one request. If the new request comes between two
        // rounds, the outcome stays PLAYED; within a round it is STOPPED.
        while (loop && outcome == OUTCOME::PLAYED && !Cancelled())
            outcome = PlayOne(path);
        std::lock_guard<std::mutex> g(m_lock);
        m_last = outcome;
        ++m_finished;
    }
}

// Walks the chunks after the 12-byte RIFF header until the first "data" chunk. The wave may be
// partly filled when this returns false.
bool CSoundPlayer::ReadWave(const std::string& path, tagWave& wave)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // 44 bytes is the smallest complete header: 12 for RIFF, 8 + 16 for "fmt " and 8 for "data". A
    // failed tellg gives -1 and is refused here as well.
    if (size < 44 || static_cast<std::uintmax_t>(size) > kMaxWaveBytes)
        return false;
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        return false;
    if (std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    std::size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const std::uint32_t length = Le32(&bytes[pos + 4]);
        const std::size_t body = pos + 8;
        // Compared with the bytes left instead of adding to body, so a huge length cannot overflow
        // the sum.
        if (length > bytes.size() - body)
            return false;
        if (std::memcmp(&bytes[pos], "fmt ", 4) == 0 && length >= 16) {
            const std::uint16_t format = Le16(&bytes[body]);
            wave.channels = Le16(&bytes[body + 2]);
            wave.rate = Le32(&bytes[body + 4]);
            wave.bits = Le16(&bytes[body + 14]);
            if (format != 1 || (wave.channels != 1 && wave.channels != 2) || (wave.bits != 8 && wave.bits != 16) ||
                wave.rate < 1000 || wave.rate > 192000)
                return false;
            haveFormat = true;
        } else if (std::memcmp(&bytes[pos], "data", 4) == 0) {
            // The samples mean nothing without a format, so "fmt " has to come first.
            if (!haveFormat)
                return false;
            wave.samples.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                bytes.begin() + static_cast<std::ptrdiff_t>(body + length));
            return true;
        }
        // Chunks are padded to an even length: one of 5 bytes is followed by a pad byte, so the
        // next starts at body + 6.
        pos = body + length + (length & 1);
    }
    return false;
}

CSoundPlayer::OUTCOME CSoundPlayer::PlayOne(const std::string& path)
{
    tagWave wave;
    if (!ReadWave(path, wave))
        return OUTCOME::BAD_FILE;
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, m_device.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return OUTCOME::NO_DEVICE;
    const snd_pcm_format_t format = wave.bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    // The 1 allows ALSA to resample when the device lacks this rate; 200000 is the wanted latency
    // in microseconds.
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, wave.channels, wave.rate, 1, 200000) < 0) {
        snd_pcm_close(pcm);
        return OUTCOME::NO_DEVICE;
    }
    // 16-bit stereo gives 2 * 2 = 4 bytes a frame. ReadWave lets through just 1 or 2 channels and
    // 8 or 16 bits, so the division below is never by zero; a partial last frame is left out.
    const std::size_t frameBytes = wave.channels * (wave.bits / 8);
    const std::size_t frames = wave.samples.size() / frameBytes;
    // Written in pieces of about 50 ms, so that a new request or the end of
    // the program stops the sound soon.
    const std::size_t chunk = std::max<std::size_t>(wave.rate / 20, 1);
    std::size_t done = 0;
    OUTCOME outcome = OUTCOME::PLAYED;
    while (done < frames) {
        if (Cancelled()) {
            // Throws away what is already queued, so the sound ends now and not after the buffer
            // has run out.
            snd_pcm_drop(pcm);
            outcome = OUTCOME::STOPPED;
            break;
        }
        const std::size_t n = std::min(chunk, frames - done);
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, &wave.samples[done * frameBytes], n);
        // After an underrun, recover returns 0 on success. Then done does not move and the same
        // piece is written again.
        if (written < 0)
            written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) {
            outcome = OUTCOME::NO_DEVICE;
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // Waits for the queued rest to be heard; closing straight away would cut off the end.
    if (outcome == OUTCOME::PLAYED)
        snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return outcome;
}
