#pragma once
// CVoiceMailRecorder: the recording behind the voice-mail dialog. The audio
// engine's microphone (device 0, Speex wide band) feeds the recording file
// (a zero caller header, stream 0 left empty, the audio packets in stream
// 1) and, while monitoring is on, a local player; the dialog shows its
// button states and meter and asks it before sending.
//
// Threads: Start, Stop, the monitor switch, the meter and the states on the
// user-interface thread. OnAudioCapData comes on the audio engine's thread
// (the writes are serialised by the recorder's lock); OnRecordFileFull on
// the writer's thread, which only posts the stop to the loop: the file stays
// whole and readable, and the owner learns it through fileFull.
#include <atomic>
#include <functional>
#include <string>

#include "AVMediaFactory.h"
#include "RemoteRecord.h"
#include "base/ThreadLoop.h"

struct tagVoiceMailButtons {
    bool start = false;
    bool stop = false;
    bool monitor = false;
    bool meter = false;
    bool preview = false;
    bool send = false;
    bool operator==(const tagVoiceMailButtons&) const = default;
};

class CVoiceMailRecorder : public CRemoteRecord, public IAudioCaptureChannelNotify, public IAudioPlayerChannelNotify {
public:
    CVoiceMailRecorder(IAVMediaFactory& media, IThreadLoop& loop, std::function<void()> fileFull);
    ~CVoiceMailRecorder() override;

    // Records into path (its folder is made when missing); false, with no
    // recording path, when the microphone or the file does not open.
    bool Start(const std::wstring& path);
    // The microphone goes before the player and the file, so no capture
    // callback runs while they go. The file stays.
    void Stop();
    bool IsCapturing() const { return m_capture != nullptr; }
    // A recording exists on disk.
    bool HasRecording() const;
    const std::wstring& GetRecordingPath() const { return m_path; }
    void SetMonitoring(bool on) { m_monitoring = on; }
    bool IsMonitoring() const { return m_monitoring; }
    // The peak since the previous reading on 0 .. 100; 0 without capture.
    int ReadMeter();
    // playerPresent: the recording player's program exists.
    tagVoiceMailButtons Buttons(bool playerPresent) const;

    void OnAudioCapEvent(int) override {}
    bool IsAudioCapEnable() override { return true; }
    void OnAudioCapData(const char* packet, int length) override;
    void OnAudioPlayerEvent(int) override {}
    void OnRecordFileFull() override;

private:
    IAVMediaFactory& m_media;
    std::function<void()> m_fileFull;
    std::atomic<IAudioCaptureChannel*> m_capture{nullptr};
    std::atomic<IAudioPlayerChannel*> m_player{nullptr};
    std::atomic<bool> m_monitoring{false};
    std::wstring m_path;
    // Last: a stop still queued goes first.
    CLoopToken m_posts;
};
