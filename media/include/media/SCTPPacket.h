#pragma once
// One packet of the reliable ordered session, as it travels inside a relay
// datagram:
//
//   0  u16 sequence number, big-endian
//   2  bits 7-6 version (0), bit 5 flag, bits 4-0 command (0 data, 1 ack)
//   3  bits 7-3 window, bit 2 begin, bit 1 end, bit 0 key
//   4  8 reserved bytes, written as zeros and ignored
//   12 one chunk of a frame (data packets only)
//
// A packet either owns its bytes (built for sending, or a copy) or is a view
// over a received datagram, valid only while that datagram is.
//
// Threads: no lock; a packet belongs to one list of its session at a time.
#include <cstdint>

class CSCTPPacket {
public:
    static constexpr int kHeaderSize = 12;
    static constexpr std::uint8_t kCommandData = 0;
    static constexpr std::uint8_t kCommandAck = 1;
    // A new packet's resend timeout; it doubles with every transmission up to
    // kMaxResendTimeoutMs.
    static constexpr std::uint32_t kFirstResendTimeoutMs = 100;
    static constexpr std::uint32_t kMaxResendTimeoutMs = 1000;

    // A view over received bytes.
    CSCTPPacket(const char* data, int len);
    // A new owned packet of size bytes (header included), zeroed. GetPacketData
    // is null when the memory cannot be had.
    explicit CSCTPPacket(int size);
    // A deep copy; null data when the memory cannot be had.
    CSCTPPacket(const CSCTPPacket& other);
    CSCTPPacket& operator=(const CSCTPPacket&) = delete;
    virtual ~CSCTPPacket();

    std::uint8_t GetVersion() const;
    std::uint8_t GetCommand() const;
    std::uint16_t GetSequence() const;
    bool GetFlag() const;
    bool GetBegin() const;
    bool GetEnd() const;
    bool GetKey() const;
    std::uint8_t GetWindowSize() const;
    void SetVersion(std::uint8_t version);
    void SetCommand(std::uint8_t command);
    void SetSequence(std::uint16_t sequence);
    void SetFlag(bool flag);
    void SetBegin(bool begin);
    void SetEnd(bool end);
    void SetKey(bool key);
    // Only the low five bits travel.
    void SetWindowSize(std::uint8_t window);

    char* GetPacketData() { return m_data; }
    const char* GetPacketData() const { return m_data; }
    int GetPacketDataLen() const { return m_len; }
    void SetPacketDataLen(int len) { m_len = len; }
    // The chunk behind the header.
    const char* GetPayload() const { return m_data ? m_data + kHeaderSize : nullptr; }
    int GetPayloadLen() const { return m_len > kHeaderSize ? m_len - kHeaderSize : 0; }

    // The resend timer, on GetTimestamp's clock: a packet never sent goes out
    // at once, whatever the clock reads; afterwards only once its timeout has
    // passed since the last transmission, the timeout then doubling up to
    // 1000 ms. True means "transmit now" and records the transmission.
    bool ShouldBeResent();

    // The peer holds this packet but an earlier one is still missing.
    bool IsReceived() const { return m_received; }
    void SetReceived() { m_received = true; }

private:
    char* m_data = nullptr;
    int m_len = 0;
    bool m_owned = false;
    bool m_sent = false;
    bool m_received = false;
    std::uint32_t m_lastSent = 0;
    std::uint32_t m_timeoutMs = kFirstResendTimeoutMs;
};
