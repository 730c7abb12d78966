#pragma once
// Plain blocking POSIX sockets on 127.0.0.1 for the far end of a test: a peer
// that does exactly what the test says, byte by byte if need be.
#include <cstdint>
#include <string>
#include <vector>

namespace kvnet_test {

constexpr std::uint32_t kLoopback = 0x7F000001u;

// Owns one descriptor.
class CFd {
public:
    CFd() = default;
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(CFd&& other) noexcept : m_fd(other.Take()) {}
    CFd& operator=(CFd&& other) noexcept;
    ~CFd();
    int Get() const { return m_fd; }
    int Take();
    void Reset();
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Listens on 127.0.0.1 on a port the system chooses.
CFd ListenTcp(std::uint16_t* port, int backlog = 16);
// Accepts within timeoutMs; an invalid CFd when nothing came.
CFd AcceptTcp(const CFd& listener, int timeoutMs = 5000);
CFd ConnectTcp(std::uint16_t port, std::uint32_t ip = kLoopback);
bool WriteAll(const CFd& fd, const void* data, std::size_t len);
bool WriteAll(const CFd& fd, const std::string& bytes);
// Reads exactly len bytes within timeoutMs.
bool ReadExact(const CFd& fd, void* data, std::size_t len, int timeoutMs = 5000);
std::string ReadExact(const CFd& fd, std::size_t len, int timeoutMs = 5000);
// Reads until the bytes end with marker (or len cap / timeout).
std::string ReadUntil(const CFd& fd, const std::string& marker, int timeoutMs = 5000);
// True when the peer has closed (read returns 0) within timeoutMs.
bool WaitPeerClosed(const CFd& fd, int timeoutMs = 5000);

// Ports that were free a moment ago (bound to port 0 and let go).
std::uint16_t FreeTcpPort();
std::uint16_t FreeUdpPort();
std::vector<std::uint16_t> FreeUdpPorts(int count);

// u32 big-endian helpers for records.
std::string Be32(std::uint32_t v);
std::string ValidationRecord(std::uint32_t type, const std::string& data);
std::string FrameRecord(const std::string& payload);

}  // namespace kvnet_test
