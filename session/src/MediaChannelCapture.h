#pragma once
// CMediaChannelCapture: a media file played to the peer in place of the
// camera. The media-file library decodes the file, shows its picture in the
// pane's window and re-encodes sound (Speex wide band) and picture (5 frames
// a second); every packet and frame goes into the camera pane's channels,
// whose senders the call started and announced to the peer, so the peer
// keeps following the relay that carries the media. The senders of this
// channel itself are never started: a second pair would announce relays
// that carry no frames.
//
// It also holds the decisions of the pane's control bar (play/pause, stop,
// seeking), which reports through CDlgPlayCtlNotify and is driven through
// IPlayCtlView, so that a test drives both without a window.
//
// Threads: Open, OpenFile, the forwarders, the control-bar operations and
// Release on the user-interface thread. The media library's audio and video
// callbacks come on its own threads and touch only the camera pane's
// channels (locked fan-outs) and the bit-rate meters; the state and the end
// of the file come on the owner's thread.
#include <atomic>
#include <cstdint>
#include <string>

#include "AVChannel.h"
#include "CallPaneContext.h"
#include "base/AVBitrate.h"
#include "interfaces/IMediaFileCapture.h"

class wxWindow;

// What the control bar reports, in slot order.
class CDlgPlayCtlNotify {
public:
    virtual int GetDuration() = 0;
    virtual void OnStop() = 0;
    // released: the thumb was let go; position: the slider's.
    virtual void OnSeek(bool released, int position) = 0;
    virtual void OnPlayPause(bool state) = 0;

protected:
    ~CDlgPlayCtlNotify() = default;
};

// The control bar as the channel drives it. Play state 0 playing, 1 paused
// or stopped.
class IPlayCtlView {
public:
    virtual void SetPos(int pos) = 0;
    virtual void SetPlayState(int state) = 0;
    virtual void ShowPlaying() = 0;
    virtual void ShowStopped() = 0;

protected:
    ~IPlayCtlView() = default;
};

class CMediaChannelCapture : public CAVChannel,
                             public IMediaFileCaptureNotify,
                             public CDlgPlayCtlNotify,
                             public IKeyFrameSource {
public:
    // camera: the camera pane's send channel, which outlives this object.
    CMediaChannelCapture(tagCallPaneContext& context, CAVChannelCapture& camera, int tag = 0);
    ~CMediaChannelCapture() override;

    // The file goes first, then the channels.
    void Release() override;
    // False without a window; the file itself opens later (OpenFile).
    bool Open(wxWindow* window, const std::wstring& path);
    int GetTag() const { return m_tag; }
    int GetAudioBitrate() { return static_cast<int>(m_audioMeter.GetBitrate()); }
    int GetVideoBitrate() { return static_cast<int>(m_videoMeter.GetBitrate()); }
    // Forwarded to the file; 0 or false while no file is open.
    void SetVolume(int volume);
    int GetVolume();
    void SetMute(bool mute);
    bool IsMute();
    void SetBalance(int balance);
    int GetBalance();
    int GetDuration() override;
    int GetCurrentPosition();
    void SetCurrentPosition(unsigned position);
    bool Play();
    bool Pause();
    bool Stop();
    bool IsStopped();
    bool IsPaused();
    bool IsRunning();
    void RequestKeyFrame() override;
    void SetVideoPosition(int x, int y, int w, int h);
    void ShowVideo(bool show);
    bool HasAudio();
    bool HasVideo();
    // The file opened again is sought to its start instead of being
    // rebuilt; another file replaces the open one. The control bar then
    // shows playing, or stopped when the file does not open.
    bool OpenFile(const std::wstring& path);
    const std::wstring& GetFilePath() const { return m_path; }
    bool HasFile() const { return m_file != nullptr; }

    // --- the control bar ---
    void SetPlayCtlView(IPlayCtlView* view) { m_view = view; }
    void OnStop() override;
    void OnSeek(bool released, int position) override;
    void OnPlayPause(bool state) override;
    // Every 500 ms: the slider follows the file unless its thumb is held.
    void OnPositionTimer();
    bool IsSeeking() const { return m_seeking; }
    // "A:%d(%d) V:%d(%d)": the file's bit rates since the previous text and
    // the ids of the senders that carry them (the camera pane's).
    std::wstring StatusText();

    // --- the media library's callbacks ---
    void OnMediaFileAudioData(const char* packet, int length) override;
    bool IsMediaFileAudioEnable() override;
    void OnMediaFileVideoData(const char* frame, int length) override;
    void OnMediaFileState(bool built) override;
    bool IsMediaFileVideoEnable() override;
    void OnMediaFileEnd() override {}

    // A receiver of the call asks for a key frame.
    void OnVideoSenderRequestKeyFrame() override;

protected:
    int GetFirstMCU(tagMCU_ITEM& m) override;
    int GetNextMCU(int index, tagMCU_ITEM& m) override;
    tagAVProxy GetProxy() override { return m_context.Proxy(); }
    int GetAudioTransMode() override { return m_context.notify.GetAudioTransMode(); }
    int GetVideoTransMode() override { return m_context.notify.GetVideoTransMode(); }

    tagCallPaneContext& m_context;
    CAVChannelCapture& m_camera;

private:
    // Read by the key-frame requests of the transport's threads.
    std::atomic<IMediaFileCapture*> m_file{nullptr};
    std::wstring m_path;
    int m_tag;
    wxWindow* m_window = nullptr;
    IPlayCtlView* m_view = nullptr;
    bool m_seeking = false;
    AVBitrate m_audioMeter;
    AVBitrate m_videoMeter;
};
