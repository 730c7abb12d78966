/*
 * Lets a test thread follow what the event loop delivers: callbacks store frames under a mutex and
 * count disconnects atomically, and the test polls the copies.
 */
#pragma once
// What the socket library's tests share: the loop held for one test, a
// framed-connection notify that records what arrives, and the wire records.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/DataBuffer.h"
#include "base/testing/WaitUntil.h"
#include "nettest/WireRecords.h"
#include "snet/IOEventManager.h"
#include "snet/TCPClient.h"

using nettest::Be32;
using nettest::FrameRecord;
using nettest::HandshakeRecord;

// Declare it before anything that uses the loop, so that it is destroyed last. Check ok before
// going on, because a constructor cannot report the failure itself.
class CLoopGuard {
public:
    CLoopGuard() { ok = CIOEventManager::CreateInstance(); }
    ~CLoopGuard() { CIOEventManager::FreeInstance(); }
    bool ok = false;
};

class CRecordingNotify : public CTCPClientNotify {
public:
    void OnReceivedFrame(const char* data, int len) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.emplace_back(data, static_cast<std::size_t>(len));
    }
    void OnDisconnected() override { ++m_disconnects; }

    // The returned copy stays unchanged while further frames arrive.
    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    std::size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames.size();
    }
    int Disconnects() const { return m_disconnects.load(); }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_frames;
    std::atomic<int> m_disconnects{0};
};

// Returns a new buffer that the tests pass straight to SetDataBuffer without deleting it. The
// length is explicit, so zero bytes are kept.
inline CDataBuffer* Buffer(const std::string& bytes)
{
    auto* b = new CDataBuffer;
    b->StoreData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}
