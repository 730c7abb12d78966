/*
 * Writes one call's audio and video into a recording through a writer that the media factory
 * makes. StartRecord creates the writer and adds both streams, the Write methods feed them, and
 * StopRecord or the destructor takes everything down through DropWriter. The writer, both stream
 * pointers and the two flags are touched only under m_lock.
 */
#include "RemoteRecord.h"

#include "base/TextConv.h"

CRemoteRecord::~CRemoteRecord()
{
    StopRecord();
}

// Streams are ended before the writer stops, because the writer's stop frees them. It copes with a
// half-built recording, since each pointer is tested first.
void CRemoteRecord::DropWriter()
{
    if (m_audioStream)
        m_audioStream->EndStream();
    if (m_videoStream)
        m_videoStream->EndStream();
    m_audioStream = nullptr;
    m_videoStream = nullptr;
    // The writer deletes itself (and its streams) here.
    if (m_writer)
        m_writer->StopRecord();
    m_writer = nullptr;
}

bool CRemoteRecord::StartRecord(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_recording)
        return false;
    IKVCRecordFactory* writer = nullptr;
    if (!m_factory.CreateKVCRecordFactory(&writer, this) || !writer)
        return false;
    // Stored before the steps that can fail, so that DropWriter can release the writer on each
    // failure path below.
    m_writer = writer;
    m_waitKeyFrame = true;
    const std::uint8_t header[24] = {};
    if (!m_writer->StartRecord(PW2A(path).c_str(), header)) {
        DropWriter();
        return false;
    }
    if (!m_writer->AddStream(0, 0, 0, &m_videoStream) || !m_videoStream) {
        // Cleared so that DropWriter does not end a stream that was not added.
        m_videoStream = nullptr;
        DropWriter();
        return false;
    }
    if (!m_writer->AddStream(1, 0, 0, &m_audioStream) || !m_audioStream) {
        m_audioStream = nullptr;
        DropWriter();
        return false;
    }
    m_recording = true;
    return true;
}

void CRemoteRecord::StopRecord()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_recording = false;
    DropWriter();
}

bool CRemoteRecord::IsRecording()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_recording;
}

void CRemoteRecord::WriteAudio(const char* data, int len)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_recording && m_writer && m_audioStream && data && len > 0)
        m_audioStream->WriteData(reinterpret_cast<const std::uint8_t*>(data), static_cast<std::uint32_t>(len), 1);
}

void CRemoteRecord::WriteVideo(const char* frame, int len)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_recording || !frame || len <= 0)
        return;
    const auto key = static_cast<std::uint8_t>(frame[0]);
    // Frames whose first byte is 0 are dropped until one with a nonzero byte comes: of flags 0, 0,
    // 1, 0 the last two frames are written.
    if (m_waitKeyFrame && key == 0)
        return;
    m_waitKeyFrame = false;
    if (m_writer && m_videoStream)
        m_videoStream->WriteData(reinterpret_cast<const std::uint8_t*>(frame), static_cast<std::uint32_t>(len), key);
}
