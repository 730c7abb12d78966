#pragma once
// What the socket library's tests share: the loop held for one test, and a
// framed-connection notify that records what arrives.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/DataBuffer.h"
#include "base/testing/WaitUntil.h"
#include "snet/IOEventManager.h"
#include "snet/TCPClient.h"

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

inline std::string BE32(std::uint32_t n)
{
    return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
}

// [L u32 BE][payload]
inline std::string Frame(const std::string& payload)
{
    return BE32(static_cast<std::uint32_t>(payload.size())) + payload;
}

// [type u32 BE][n u32 BE][data]
inline std::string Handshake(std::uint32_t type, const std::string& data)
{
    return BE32(type) + Frame(data);
}

inline CDataBuffer* Buffer(const std::string& bytes)
{
    auto* b = new CDataBuffer;
    b->StoreData(bytes.data(), static_cast<int>(bytes.size()));
    return b;
}
