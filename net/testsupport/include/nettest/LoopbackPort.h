#pragma once
// Loopback helpers for network tests: every address a test connects to is on
// 127.0.0.1 (or another 127/8 address). Plain blocking sockets, for the far
// end of a test that does exactly what the test says, byte by byte if need be.
// Each reader and writer takes a raw descriptor or a CFd.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nettest/Fd.h"

namespace nettest {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1, host order

// A TCP port on 127.0.0.1 that nothing listens on right now.
std::uint16_t FreeLoopbackPort();
// UDP ports (of any local address) that were free a moment ago; the count
// asked for are held together while they are chosen, so they differ.
std::uint16_t FreeUdpPort();
std::vector<std::uint16_t> FreeUdpPorts(int count);
// True once something accepts TCP connections on 127.0.0.1:port, within
// timeoutMs of real time.
bool WaitForListener(std::uint16_t port, int timeoutMs = 5000);
// TCP connects of this machine to 127.0.0.1:port that wait for the far end's
// answer (SYN sent, nothing back): what a full listen queue leaves hanging.
int ConnectsUnderWay(std::uint16_t port);

// Listens on 127.0.0.1 on a port the system chooses, put in *port.
CFd ListenTcp(std::uint16_t* port, int backlog = 16);
// Accepts within timeoutMs; an empty CFd when nothing came.
CFd AcceptTcp(const CFd& listener, int timeoutMs = 5000);
// Blocking connect to 127.0.0.1:port; -1 on failure.
int ConnectLoopback(std::uint16_t port);
// Blocking connect to ip:port with Nagle off, so that every write leaves at
// once; an empty CFd on failure.
CFd ConnectTcp(std::uint16_t port, std::uint32_t ip = kLoopback);
// Two ends of one TCP connection over 127.0.0.1 (blocking); false on
// failure.
bool TcpPair(int& a, int& b);

// Reads exactly n bytes (blocking) within timeoutMs; the bytes read so far
// when the peer closes or the time runs out.
std::string ReadExactly(int fd, std::size_t n, int timeoutMs = 5000);
// The same into data; false unless all n bytes came.
bool ReadExactly(int fd, void* data, std::size_t n, int timeoutMs = 5000);
// Reads until the bytes read end with marker; what came when the peer
// closes, the time runs out or 64 KiB arrived without it.
std::string ReadUntil(int fd, const std::string& marker, int timeoutMs = 5000);
// Sends everything (blocking).
bool WriteAll(int fd, const void* data, std::size_t n);
bool WriteAll(int fd, const std::string& bytes);
// True when the peer closed the connection within timeoutMs (bytes that
// arrive first are skipped).
bool WaitForClose(int fd, int timeoutMs = 5000);

inline std::string ReadExactly(const CFd& fd, std::size_t n, int timeoutMs = 5000)
{
    return ReadExactly(fd.Get(), n, timeoutMs);
}
inline bool ReadExactly(const CFd& fd, void* data, std::size_t n, int timeoutMs = 5000)
{
    return ReadExactly(fd.Get(), data, n, timeoutMs);
}
inline std::string ReadUntil(const CFd& fd, const std::string& marker, int timeoutMs = 5000)
{
    return ReadUntil(fd.Get(), marker, timeoutMs);
}
inline bool WriteAll(const CFd& fd, const void* data, std::size_t n)
{
    return WriteAll(fd.Get(), data, n);
}
inline bool WriteAll(const CFd& fd, const std::string& bytes)
{
    return WriteAll(fd.Get(), bytes);
}
inline bool WaitForClose(const CFd& fd, int timeoutMs = 5000)
{
    return WaitForClose(fd.Get(), timeoutMs);
}

}  // namespace nettest
