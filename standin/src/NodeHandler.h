#pragma once
// The node server's one command: "VUD_C2N" "CONNECT" is answered with the
// command server's address and port ("errcode" "ok", "ip", "port").
// Everything else is logged once and left unanswered.
//
// Threads: the server's I/O thread.
#include <cstdint>
#include <optional>
#include <string>

#include "base/CmdPacket.h"
#include "standin/StandinLog.h"

class CNodeHandler {
public:
    CNodeHandler(std::string commandAddress, std::uint16_t commandPort, CStandinLog& log);

    void SetCommandPort(std::uint16_t port) { m_commandPort = port; }
    // The answer to send back, if any.
    std::optional<CCmdPacket> OnFrame(const char* data, std::uint32_t len);

private:
    std::string m_address;
    std::uint16_t m_commandPort;
    CStandinLog& m_log;
};
