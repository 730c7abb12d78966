/*
 * Shares one capture stream among the registered sinks. AddSink and RemoveSink run one at a time
 * under m_streamMutex and take m_lock inside it, never the other way round. OnCapturedPcm takes
 * just m_lock, so it can finish while a stream is being closed.
 */
#include "AudioCaptureMgr.h"

#include "AudioDevices.h"
#include "EchoProcessor.h"

#include <algorithm>

CAudioCaptureMgr::CAudioCaptureMgr(CEchoProcessor& processor) : m_processor(processor) {}

CAudioCaptureMgr::~CAudioCaptureMgr()
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    IAudioStream* stream = nullptr;
    {
        CMediaAutoLock lock(&m_lock);
        stream = m_stream;
        m_stream = nullptr;
        m_sinks.clear();
    }
    delete stream;
}

bool CAudioCaptureMgr::AddSink(ICaptureBlockSink* sink, int device)
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    {
        CMediaAutoLock lock(&m_lock);
        // Registering before the stream opens means the first block already finds the sink.
        m_sinks[sink] = sink;
        if (m_stream)
            return true;
    }
    IAudioStream* stream = CurrentAudioBackend().OpenCapture(CaptureDeviceFor(device), *this);
    if (!stream)
        return false;
    CMediaAutoLock lock(&m_lock);
    m_stream = stream;
    return true;
}

void CAudioCaptureMgr::RemoveSink(ICaptureBlockSink* sink)
{
    std::lock_guard<std::mutex> guard(m_streamMutex);
    IAudioStream* stream = nullptr;
    {
        CMediaAutoLock lock(&m_lock);
        m_sinks.erase(sink);
        if (m_sinks.empty()) {
            // The pointer is taken out under the lock but deleted after it; deleting inside would
            // deadlock with a callback waiting for m_lock.
            stream = m_stream;
            m_stream = nullptr;
        }
    }
    delete stream;
}

bool CAudioCaptureMgr::IsCapturing()
{
    CMediaAutoLock lock(&m_lock);
    return m_stream != nullptr;
}

void CAudioCaptureMgr::OnCapturedPcm(const short* pcm, int bytes)
{
    CMediaAutoLock lock(&m_lock);
    // A block of 20000 bytes goes in pieces of 8192, 8192 and 3616. The mask drops an odd last
    // byte, so 8193 bytes give one full piece and then length 0.
    for (int at = 0; at < bytes; at += kBlockBytes) {
        const int length = std::min(kBlockBytes, bytes - at) & ~1;
        if (length <= 0)
            break;
        bool wanted = false;
        for (auto& entry : m_sinks) {
            if (entry.second->IsCaptureWanted()) {
                wanted = true;
                break;
            }
        }
        if (!wanted)
            continue;
        // The processor works on this copy because pcm is read-only, and the sinks then share the
        // processed result.
        std::copy(pcm + at / 2, pcm + (at + length) / 2, m_block);
        m_processor.ProcessCapture(m_block, length);
        for (auto& entry : m_sinks)
            entry.second->OnCaptureBlock(m_block, length);
    }
}
