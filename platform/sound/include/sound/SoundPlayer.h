#pragma once
// Plays a notification sound (a PCM ".wav" file) without making the caller
// wait. One sound at a time: a new request stops the one playing. Where the
// system has no sound device (a build machine, a remote session) nothing is
// heard and nothing fails.
//
// Threads: Play and the outcome may be used from any thread; the sound is
// read and played on the player's own thread, which the destructor stops.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CSoundPlayer {
public:
    enum class OUTCOME { NONE, PLAYED, STOPPED, BAD_FILE, NO_DEVICE };

    // device: the ALSA device name.
    explicit CSoundPlayer(std::string device = "default");
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    void Play(const std::wstring& path);
    // The sound again and again until Stop or the next request; a sound
    // that cannot be played is not retried.
    void PlayLooped(const std::wstring& path);
    // Ends whatever plays (nothing when nothing does).
    void Stop();
    // How the last finished request ended, and how many have finished.
    OUTCOME LastOutcome() const;
    unsigned FinishedCount() const;

    struct tagWave {
        unsigned channels = 0;
        unsigned rate = 0;
        unsigned bits = 0;  // 8 or 16
        std::vector<std::uint8_t> samples;
    };
    // Reads a RIFF "WAVE" file of integer PCM, 8 or 16 bits, 1 or 2
    // channels; false for anything else.
    static bool ReadWave(const std::string& path, tagWave& wave);

private:
    void Request(std::string path, bool loop);
    void Run();
    OUTCOME PlayOne(const std::string& path);
    bool Cancelled();

    std::string m_device;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::string m_pending;
    bool m_hasPending = false;
    bool m_pendingLoop = false;
    bool m_quit = false;
    OUTCOME m_last = OUTCOME::NONE;
    unsigned m_finished = 0;
    std::thread m_thread;
};
