#pragma once
// A test client of our own on plain POSIX sockets: it writes the handshake
// and the frames byte by byte as the wire rules say and reads the server's
// bytes with time limits. It shares no code with the suite's socket
// libraries, so that it checks them rather than mirrors them.
//
// Threads: one thread uses a client at a time.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "base/CmdPacket.h"

class CRawClient {
public:
    CRawClient() = default;
    ~CRawClient();
    CRawClient(const CRawClient&) = delete;
    CRawClient& operator=(const CRawClient&) = delete;

    // source, when given, is the local address the connection comes from
    // (another loopback address, to be told apart from other clients).
    bool Connect(std::uint16_t port, const std::string& host = "127.0.0.1", const std::string& source = std::string());
    void Close();
    bool IsConnected() const { return m_fd >= 0; }
    // The local port of the connection (the server reports it as the NAT port).
    std::uint16_t LocalPort() const;

    bool SendBytes(const std::string& bytes);
    // Header: u32 big-endian type, u32 big-endian data length, then the data.
    bool SendHandshake(std::uint32_t type, const std::string& data = std::string());
    bool ReadHandshake(std::uint32_t& type, std::string& data, std::uint32_t timeoutMs = 5000);
    // One frame: u32 big-endian length, then the packet's binary form.
    bool SendPacket(const CCmdPacket& packet);
    // The next frame's packet, in arrival order.
    std::optional<CCmdPacket> ReadPacket(std::uint32_t timeoutMs = 5000);
    // The first packet (received earlier and not yet taken, or arriving
    // within the time) with that namespace and command; the others stay for
    // later reads, in order.
    std::optional<CCmdPacket> WaitFor(const std::string& vud, const std::string& cmd, std::uint32_t timeoutMs = 5000);
    // Reads everything that arrives within the time (waiting out quiet
    // periods of quietMs); true when the server closed the connection.
    bool WaitForClose(std::uint32_t timeoutMs = 5000);
    // Packets taken in but not handed out yet.
    std::size_t Pending() const { return m_pending.size(); }
    // Reads whatever arrives within quietMs of silence into the pending list.
    void Drain(std::uint32_t quietMs = 50);

private:
    // Reads into m_in until at least want bytes are held; false on time-out,
    // close or error.
    bool Fill(std::size_t want, std::uint32_t timeoutMs);
    bool TakeFrame(std::uint32_t timeoutMs);

    int m_fd = -1;
    std::string m_in;
    std::deque<CCmdPacket> m_pending;
    bool m_peerClosed = false;
};

// The two stand-in hops as the client makes them, over raw clients: the node
// query on nodePort gives the command server's port; the command hop
// returns the version text of its handshake answer.
struct CNodeAnswer {
    std::string ip;
    std::uint16_t port = 0;
};
std::optional<CNodeAnswer> QueryNode(std::uint16_t nodePort, std::uint32_t timeoutMs = 5000);
// Connects and runs the command handshake; the version text in version.
bool OpenCommandConnection(CRawClient& client, std::uint16_t commandPort, std::string& version,
                           std::uint32_t timeoutMs = 5000, const std::string& source = std::string());
// "VUD_IM" "LOGIN" as the client sends it (fromuid and touid 0).
CCmdPacket MakeLogin(const std::string& username, const std::string& password, const std::string& domain,
                     const std::string& version = std::string());
