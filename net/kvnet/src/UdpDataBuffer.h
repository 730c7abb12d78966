#pragma once
// One queued datagram with its destination.
#include <cstdint>

namespace kvnet::internal {

class CUdpDataBuffer {
public:
    CUdpDataBuffer() = default;
    CUdpDataBuffer(const CUdpDataBuffer&) = delete;
    CUdpDataBuffer& operator=(const CUdpDataBuffer&) = delete;
    virtual ~CUdpDataBuffer();

    // Copies the datagram (reusing the block when it is large enough) and
    // records ip:port (host order). False for null data, len < 1 or no memory.
    bool StoreData(const char* data, int len, std::uint32_t ip, std::uint16_t port);

    const char* GetData() const { return m_data; }
    int GetLen() const { return m_len; }
    std::uint32_t GetIp() const { return m_ip; }
    std::uint16_t GetPort() const { return m_port; }

private:
    char* m_data = nullptr;
    int m_len = 0;
    std::uint32_t m_ip = 0;
    std::uint16_t m_port = 0;
    int m_capacity = 0;
};

}  // namespace kvnet::internal
