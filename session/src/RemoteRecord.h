#pragma once
// CRemoteRecord: a recording file of one call's media through the recording
// library's writer: stream 0 video, stream 1 audio. Video waits for the
// first key frame of each recording.
//
// Threads: writes come from the capture and receive threads, start and
// stop from the window thread; one lock makes each of them whole, so no
// write reaches a stream that is being released. OnRecordFileFull comes on
// the writer's thread and is the derived class's.
#include <cstdint>
#include <mutex>
#include <string>

#include "AVMediaFactory.h"

class CRemoteRecord : public IKVCRecordEvent {
public:
    explicit CRemoteRecord(IAVMediaFactory& factory) : m_factory(factory) {}
    virtual ~CRemoteRecord();
    CRemoteRecord(const CRemoteRecord&) = delete;
    CRemoteRecord& operator=(const CRemoteRecord&) = delete;

    // path: UTF-16 on the window side, the writer's narrow form below.
    bool StartRecord(const std::wstring& path);
    void StopRecord();
    void WriteAudio(const char* data, int len);
    // frame begins with the video frame header: byte 0 the key-frame flag.
    void WriteVideo(const char* frame, int len);
    bool IsRecording();

private:
    // Under the lock.
    void DropWriter();

    IAVMediaFactory& m_factory;
    std::mutex m_lock;
    bool m_waitKeyFrame = true;
    bool m_recording = false;
    IKVCRecordFactory* m_writer = nullptr;
    IKVCRecordStream* m_videoStream = nullptr;
    IKVCRecordStream* m_audioStream = nullptr;
};
