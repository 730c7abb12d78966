#pragma once
// Splits the byte stream of one connection into records: first the peer's
// validation record ([u32 BE type][u32 BE length][data]), then frames
// ([u32 BE length][payload]). Records are delivered in place from the
// parser's buffer. Used only on the connection's service thread.
#include <cstddef>
#include <cstdint>

namespace kvnet::internal {

class CFrame {
public:
    // Records announcing more than maxRecordLength bytes end the connection
    // before anything is allocated for them: a peer must not make us reserve
    // gigabytes with four bytes.
    explicit CFrame(std::uint32_t maxRecordLength);
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;
    ~CFrame();

    // Frees the buffer and awaits a validation record again.
    virtual void Reset();
    // Appends bytes read from the socket and delivers every complete record.
    // False tells the owner to close the connection.
    virtual bool OnReceivedData(const void* data, int len);
    // One frame's payload; false closes the connection.
    virtual bool OnReceivedFrame(const char* data, int len) = 0;
    // The validation record; false refuses the connection.
    virtual bool OnValidate(std::uint32_t type, const void* data, int len) = 0;

    bool IsValidated() const { return m_validated; }

private:
    bool Grow(std::size_t needed);

    char* m_buffer = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    bool m_validated = false;
    std::uint32_t m_maxRecordLength;
};

}  // namespace kvnet::internal
