#pragma once
// The records of the command vocabulary in their packet form, as the server
// writes them: the user record (every field but the password: the server
// holds only hashes), a work group, a vodozad room and its members.
#include <cstdint>
#include <string>
#include <vector>

#include "base/CmdPacket.h"

struct CAccount;
struct CRoom;
struct CWorkGroup;

// status is the presence the receiver may see.
void WriteUserInfo(CCmdPacket& packet, const CAccount& account, std::uint8_t status, const std::string& departName);
void WriteGroupItem(CCmdPacket& packet, const CWorkGroup& group, const std::string& creatorName);
// withPasswords: the room's entry and chair passwords travel too. Without
// them a room that has an entry password carries kPasswordMarker as "pass":
// the member's client then asks for the password and the server checks it.
inline constexpr const char* kPasswordMarker = "*";
void WriteRoomItem(CCmdPacket& packet, const CRoom& room, const std::string& creatorNickname, bool withPasswords);
// The fields of a room record that a client may set (ADD_VODOZAD, MODIFY_VODOZAD).
void ReadRoomItem(const CCmdPacket& packet, CRoom& room);

// The ids of "membercount" and "memberid0"... (temporary groups and rooms);
// a list longer than a few hundred is cut there.
std::vector<std::uint32_t> MemberList(const CCmdPacket& packet);

// The text form of a packet's own attributes, without "vud", "cmd",
// "fromuid" and "touid": what is kept of an offline message or a memo.
std::string PayloadText(const CCmdPacket& packet);

// A packet of the server: fromuid and touid as given.
CCmdPacket ServerPacket(const char* vud, const char* cmd, std::uint32_t fromuid, std::uint32_t touid);
