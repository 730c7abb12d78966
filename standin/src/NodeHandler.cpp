/*
 * Checks a frame's length, then its two command words, and builds the answer from the stored
 * address and port; a frame that fails either check yields nullopt.
 */
#include "NodeHandler.h"

CNodeHandler::CNodeHandler(std::string commandAddress, std::uint16_t commandPort, CStandinLog& log)
    : m_address(std::move(commandAddress)), m_commandPort(commandPort), m_log(log)
{
}

std::optional<CCmdPacket> CNodeHandler::OnFrame(const char* data, std::uint32_t len)
{
    // Tested before the packet is built from the bytes.
    if (len < 2) {
        m_log.Once("node short frame", "node: a frame of fewer than 2 bytes was dropped");
        return std::nullopt;
    }
    CCmdPacket request(data, len);
    if (request.GetVud() != "VUD_C2N" || request.GetCmd() != "CONNECT") {
        m_log.Once("node", request.GetVud() + " " + request.GetCmd(),
                   "node: unknown command " + request.GetVud() + " " + request.GetCmd());
        return std::nullopt;
    }
    CCmdPacket answer("VUD_C2N", "CONNECT", 0, 0);
    answer.PutAttrib("errcode", "ok");
    answer.PutAttrib("ip", m_address);
    // Read at every request, so a port set later through SetCommandPort appears in the next
    // answer.
    answer.PutAttribUS("port", m_commandPort);
    return answer;
}
