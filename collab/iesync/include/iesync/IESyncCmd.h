#pragma once
// The co-browsing command: what the leading member's window tells the
// others. "iesync_cmd" (0 navigate, 1 show, 2 close), "numberindex" (the tab
// id, the same on every member's screen) and, for 0 and 1, "url" in the ANSI
// code page, in this order.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

enum IESYNC_CMD : std::uint8_t { IESYNC_NAVIGATE = 0, IESYNC_SHOW = 1, IESYNC_CLOSE = 2 };

class CIESyncCmd {
public:
    virtual ~CIESyncCmd() = default;
    // Each builder fills a fresh packet, hands it here and drops it.
    virtual void SendPacket(CCmdPacket& packet) = 0;
    void SendNavigate(std::uint32_t numberindex, const std::wstring& url);
    void SendShow(std::uint32_t numberindex, const std::wstring& url);
    void SendClose(std::uint32_t numberindex);
};
