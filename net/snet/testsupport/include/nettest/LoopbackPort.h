#pragma once
// Loopback helpers for network tests: every address a test connects to is on
// 127.0.0.1 (or another 127/8 address).
#include <cstdint>
#include <string>

namespace nettest {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1, host order

// A TCP port on 127.0.0.1 that nothing listens on right now.
std::uint16_t FreeLoopbackPort();
// True once something accepts TCP connections on 127.0.0.1:port, within
// timeoutMs of real time.
bool WaitForListener(std::uint16_t port, int timeoutMs = 5000);
// Blocking connect to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(std::uint16_t port);
// Two ends of one TCP connection over 127.0.0.1 (blocking); false on
// failure.
bool TcpPair(int& a, int& b);
// Reads exactly n bytes (blocking) within timeoutMs; the bytes read so far
// when the peer closes or the time runs out.
std::string ReadExactly(int fd, std::size_t n, int timeoutMs = 5000);
// Sends everything (blocking).
bool WriteAll(int fd, const std::string& bytes);
// True when the peer closed the connection within timeoutMs (bytes that
// arrive first are skipped).
bool WaitForClose(int fd, int timeoutMs = 5000);

}  // namespace nettest
