#pragma once
// The dispatch of a received peer packet (sub-command 1): "msgtype" is read
// once and compared with the rows of the vocabulary in their fixed order;
// the matching row's attributes are read into its record and one operation
// of the target is called with it. An unknown or wrongly cased msgtype calls
// nothing.
//
// The session window is the target. Finding the session a channel id names,
// and ignoring a packet for a channel or a desktop or whiteboard session
// that does not exist, are the target's part. Every operation does nothing
// until the part of the window that answers it overrides it.
//
// Threads: the caller's (the user-interface thread for the session window).
#include <cstddef>
#include <cstdint>
#include <string>

#include "PeerPacketRecords.h"
#include "base/CmdPacket.h"

class IPeerPacketTarget {
public:
    virtual ~IPeerPacketTarget() = default;

    virtual void OnRunItem(const tagRunItem&) {}
    virtual void OnVideoMCUChange(const tagMCUChange&) {}
    virtual void OnAudioMCUChange(const tagMCUChange&) {}
    virtual void OnFileAck(std::uint32_t /*filechannelid*/) {}
    virtual void OnFileSdp(const tagChannelSdp&) {}
    virtual void OnFileOk(std::uint32_t /*filechannelid*/) {}
    virtual void OnDataAck(std::uint32_t /*datachannelid*/) {}
    virtual void OnDataSdp(const tagChannelSdp&) {}
    virtual void OnDataOk(std::uint32_t /*datachannelid*/) {}
    virtual void OnFileStart(std::uint32_t /*filechannelid*/) {}
    virtual void OnKeyInput(std::uint8_t /*flag*/) {}
    virtual void OnDesktopCall(const tagDesktopCall&) {}
    virtual void OnDesktopAck() {}
    virtual void OnDesktopSdp(const tagMCU_ITEM&) {}
    virtual void OnDesktopHangup() {}
    virtual void OnDesktopAccept() {}
    virtual void OnShake() {}
    virtual void OnWbPutCall(std::uint32_t /*wbchannelid*/) {}
    virtual void OnWbAccept() {}
    virtual void OnWbHangup() {}
    virtual void OnWbStart() {}
    virtual void OnWbAck() {}
    virtual void OnWbSdp(const tagMCU_ITEM&) {}
};

// One row of the dispatch table.
struct CPeerPacketRow {
    const char* msgtype;
    void (*dispatch)(const CCmdPacket& packet, IPeerPacketTarget& target);
};

// The rows in the order msgtype is compared with them.
const CPeerPacketRow* PeerPacketRows(std::size_t& count);

// True when a row matched (and its operation was called).
bool DispatchPeerPacket(const CCmdPacket& packet, IPeerPacketTarget& target);
