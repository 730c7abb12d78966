#pragma once
// CMediaFileCapture: a file as a live source behind IMediaFileCapture (see
// interfaces/IMediaFileCapture.h for the threads). The player plays it; the
// audio grabber encodes its sound as a microphone's, the video grabber its
// pictures as a camera's; the end is posted to the owner's loop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/ThreadLoop.h"
#include "interfaces/IMediaFileCapture.h"
#include "mediafile/AudioGrabber.h"
#include "mediafile/AudioOutput.h"
#include "mediafile/MediaFilePlayer.h"
#include "mediafile/MediaVideoOutput.h"
#include "mediafile/VideoGrabber.h"

namespace mediafile {

// What a capture needs of the program around it: where its sound plays and
// where its pictures are shown (empty: nowhere).
struct MediaFileEnvironment {
    MediaAudioOutputFactory audioOutput;
    MediaVideoOutputFactory videoOutput;
    // The picture decoder's threads (0: as many as suit).
    int videoThreads = 0;
};

class CMediaFileCapture final : public IMediaFileCapture {
public:
    CMediaFileCapture(IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec, int framesPerSecond, IThreadLoop& loop,
                      MediaFileEnvironment env);

    // Opens the file and starts playing; false on any failure (the caller
    // then releases the object).
    bool Build(const std::wstring& path);

    void Release() override;
    void SetVolume(int volume) override;
    int GetVolume() override { return m_volume; }
    void SetMute(bool mute) override;
    bool IsMute() override { return m_mute; }
    void SetBalance(int balance) override;
    int GetBalance() override { return m_balance; }
    void SetVideoPosition(int x, int y, int width, int height) override;
    void ShowVideo(bool show) override;
    bool HasAudio() override { return m_hasAudio; }
    bool HasVideo() override { return m_hasVideo; }
    int GetDuration() override;
    int GetCurrentPosition() override;
    void SetCurrentPosition(unsigned position) override;
    bool Play() override;
    bool Pause() override;
    bool Stop() override;
    bool IsStopped() override;
    bool IsPaused() override;
    bool IsRunning() override;
    void RequestKeyFrame() override { m_video.RequestKeyFrame(); }

    // What the output applies, in hundredths of a decibel.
    int OutputVolume() const { return m_outputVolume; }
    int OutputBalance() const { return m_outputBalance; }
    // The size pictures are sent at (0 without pictures).
    int VideoWidth() const { return m_video.Width(); }
    int VideoHeight() const { return m_video.Height(); }

private:
    ~CMediaFileCapture() = default;
    bool BuildAudio();
    bool BuildVideo();
    void ApplyVolume(int hundredthsDb);
    void ApplyGains();

    IMediaFileCaptureNotify& m_notify;
    AUDIO_CODEC_TYPE m_codec;
    int m_framesPerSecond;
    MediaFileEnvironment m_env;
    CMediaFilePlayer m_player;
    CAudioGrabber m_audio;
    CVideoGrabber m_video;
    std::unique_ptr<IMediaVideoOutput> m_window;
    bool m_hasAudio = false;
    bool m_hasVideo = false;
    int m_volume = 80;
    bool m_mute = false;
    int m_balance = 0;
    // The output starts at full level, whatever the stored volume says,
    // until the owner sets one.
    int m_outputVolume = 0;
    int m_outputBalance = 0;
    // Seconds per position unit, this object's own.
    std::int64_t m_unit = 1;
    // Last: the end posted to the owner's loop goes with the object.
    CLoopToken m_token;
};

// The factory behind CreateMediaFileCapture, with the environment given:
// the calling thread's loop (else the user-interface loop) receives the
// end; without either, creation fails.
IMediaFileCapture* CreateCapture(const std::wstring& path, IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                 int framesPerSecond, MediaFileEnvironment env);

}  // namespace mediafile
