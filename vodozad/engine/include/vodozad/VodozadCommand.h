#pragma once
// The in-room command vocabulary of "VUD_VODOZAD": the envelope every
// command of a running room carries and the attribute sets the commands
// share. Writers and readers only; who may send what is the engine's.
//
// Threads: any; nothing here keeps state.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

inline constexpr char kVodozadVud[] = "VUD_VODOZAD";

// A relay as the server lists it: three addresses of one machine and a port.
struct tagVodozadRelay {
    std::uint32_t ip0 = 0;
    std::uint32_t ip1 = 0;
    std::uint32_t ip2 = 0;
    std::uint16_t port = 0;
    bool operator==(const tagVodozadRelay&) const = default;
};

class CVodozadCommand {
public:
    // The envelope: namespace, command, sender, receiver and "vodozadid",
    // which "SET_CHAT_MODE" alone goes without (the server takes the room
    // from the sender's session there and refuses an unknown attribute).
    static CCmdPacket Make(const std::string& cmd, std::uint32_t fromuid, std::uint32_t touid, std::uint32_t vodozadid);
    // Room-wide commands go to the sender's own id; the server relays them.
    static CCmdPacket RoomWide(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid);
    // A role command naming a member ("memberid" UL).
    static CCmdPacket Member(const std::string& cmd, std::uint32_t ownuid, std::uint32_t touid, std::uint32_t vodozadid,
                             std::uint32_t memberid);
    // "USER_DATA" with its sub-command.
    static CCmdPacket UserData(const std::string& subcmd, std::uint32_t ownuid, std::uint32_t touid,
                               std::uint32_t vodozadid);
    // "CTL_WB", "NO_CTL_WB", "CTL_IE", "NO_CTL_IE" to everybody: "memberid"
    // in signed decimal, as receivers have always read it.
    static CCmdPacket Control(const std::string& subcmd, std::uint32_t ownuid, std::uint32_t vodozadid,
                              std::uint32_t memberid);
    // "LOCK_VODOZAD" and "LOCK_DATA_VODOZAD" ("lock" BL), "SET_CHAT_MODE"
    // ("chatmode" UC).
    static CCmdPacket Toggle(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid, std::uint8_t value);
    // "AUDIO_ADDRESS_CHANGE" / "VIDEO_ADDRESS_CHANGE".
    static CCmdPacket AddressChange(const std::string& cmd, std::uint32_t ownuid, std::uint32_t vodozadid,
                                    std::uint32_t channelindex, const tagVodozadRelay& relay);

    static void WriteRelay(const tagVodozadRelay& relay, CCmdPacket& packet);
    static tagVodozadRelay ReadRelay(const CCmdPacket& packet);
    // "memberid" as the sub-commands of control write it.
    static std::uint32_t ReadControlMember(const CCmdPacket& packet);
};
