#pragma once
// The frame of every TCP connection of the command protocol and of the TCP
// media and streaming connections, in both directions after the handshake:
//
//   [L: u32 big-endian payload length][L payload bytes]
//
// Senders never send L = 0; receivers deliver it as an empty frame.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "snet/KVLibSNetExport.h"

class KVSNET_API CFrame {
public:
    // A received length above this closes the connection instead of being
    // allocated: a peer cannot make us reserve gigabytes with four bytes.
    static constexpr std::uint32_t kDefaultMaxFrameLength = 64u * 1024u * 1024u;
    static constexpr std::uint32_t kLargestFrame = 0x7FFFFFF0u;

    CFrame() = default;
    ~CFrame();
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;

    // Raw bytes sent before the first frame (an accepting side's handshake
    // answer). Null data or len <= 0 does nothing; false when memory runs
    // out. At most once, before the first frame.
    virtual bool SendHeader(const char* data, int len);
    virtual void Reset();
    // 1: everything handed to the transport; 0: it would block and bytes are
    // pending; < 0: the transport failed. Null data or len <= 0 only flushes
    // what is pending. New data is taken only when nothing is pending.
    virtual int SendFrame(const char* data, int len);
    virtual bool HasSendFrameData();
    // Appends received bytes and delivers every complete frame. False when a
    // frame announces more than the cap: its bytes are dropped and the owner
    // ends the connection.
    virtual bool OnReceivedData(const char* data, int len);

    // Frames reach OnReceivedFrame with an int length, so the cap never
    // exceeds what an int holds.
    void SetMaxFrameLength(std::uint32_t cap) { m_maxFrameLength = cap < kLargestFrame ? cap : kLargestFrame; }
    std::uint32_t GetMaxFrameLength() const { return m_maxFrameLength; }

protected:
    // Hands bytes to the transport: the count taken (> 0), 0 when it would
    // block, < 0 on failure.
    virtual int SendData(const char* data, int len) = 0;
    // One complete payload; the pointer is valid only during the call.
    virtual void OnReceivedFrame(const char* data, int len) = 0;

private:
    // Runs SendData over [p, p + count) until all is taken or it returns < 1.
    int Drain(const char* p, int& cursor, int& rest);

    // The raw header given to SendHeader, or the length of the frame under way.
    std::unique_ptr<char[]> m_header;
    int m_headerSize = 0;
    int m_headerCursor = 0;
    int m_headerRest = 0;

    // The part of a frame's payload the transport has not taken yet.
    std::unique_ptr<char[]> m_payload;
    int m_payloadCapacity = 0;
    int m_payloadCursor = 0;
    int m_payloadRest = 0;

    std::unique_ptr<char[]> m_recv;
    std::size_t m_recvCapacity = 0;
    std::size_t m_recvHeld = 0;

    std::uint32_t m_maxFrameLength = kDefaultMaxFrameLength;
};
