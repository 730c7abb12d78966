#pragma once
// The relay datagram: every UDP datagram of the media socket, between
// endpoints and relays, between a receiver and a peer's local relay, and the
// peer-to-peer probes and NAT query. One codec serves every writer and every
// reader of the library, so that a layout is written down once.
//
// Layout: [media type u8][command u8][first id][second id][payload or further
// fields]; every integer wider than a byte is big-endian, except the user id
// of a probe and a probe answer, which is little-endian. IPv4 addresses are
// host-order numbers (first octet in the most significant byte), so their
// octets stand on the wire in their usual order.
//
// Reading rules every reader applies:
// - an empty datagram, a media type above 7, a media datagram shorter than
//   3 bytes or with a command its medium does not know is dropped unanswered;
// - a control datagram is accepted only at its exact length; a datagram with a
//   payload at its minimum (10 bytes with two ids, the payload may be empty;
//   7 with one id, at least one payload byte);
// - a probe or probe answer only at exactly 5 bytes, a NAT answer at 7 or more;
// - a datagram naming an unknown id is dropped unanswered, and one for an
//   existing sink or server session (enable, disable, keep-alive, session
//   packet, disconnect) is accepted only from the address and port that sink
//   or session was made for;
// - a relay answers a connect, enable, disable or keep-alive to the address
//   and port the datagram came from.
//
// Threads: pure functions, any thread.
#include <array>
#include <cstdint>
#include <span>
#include <string>

enum MCU_MEDIA_TYPE : std::uint8_t {
    MCU_MEDIA_AUDIO = 0,
    MCU_MEDIA_VIDEO = 1,
    MCU_MEDIA_PROBE = 2,
    MCU_MEDIA_PROBE_ACK = 3,
    MCU_MEDIA_WB = 4,
    MCU_MEDIA_DESKTOP = 5,
    MCU_MEDIA_FILE = 6,
    MCU_MEDIA_NAT = 7,
};

// Command codes. "SINK_DATA" flows from a relay's sink to a receiver,
// "RECEIVER_DATA" back; "SENDER_DATA" from a sender to a platform relay,
// "RELAY_DATA" back; the "SENDER_" controls are those between a sender and its
// platform relay.
enum MCU_UDP_COMMAND : std::uint8_t {
    MCU_AUDIO_CONNECT = 0,
    MCU_AUDIO_CONNECT_ACK = 1,
    MCU_AUDIO_SINK_DATA = 2,
    MCU_AUDIO_ENABLE = 4,
    MCU_AUDIO_ENABLE_ACK = 5,
    MCU_AUDIO_DISABLE = 6,
    MCU_AUDIO_DISABLE_ACK = 7,
    MCU_AUDIO_DISCONNECT = 8,
    MCU_VIDEO_CONNECT = 9,
    MCU_VIDEO_CONNECT_ACK = 10,
    MCU_VIDEO_ENABLE = 11,
    MCU_VIDEO_ENABLE_ACK = 12,
    MCU_VIDEO_DISABLE = 13,
    MCU_VIDEO_DISABLE_ACK = 14,
    MCU_VIDEO_SINK_DATA = 15,
    MCU_VIDEO_RECEIVER_DATA = 16,
    MCU_VIDEO_DISCONNECT = 17,
    MCU_AUDIO_REGISTER = 18,
    MCU_AUDIO_REGISTER_ACK = 19,
    MCU_AUDIO_SENDER_ENABLE = 20,
    MCU_AUDIO_SENDER_ENABLE_ACK = 21,
    MCU_AUDIO_SENDER_DISABLE = 22,
    MCU_AUDIO_SENDER_DISABLE_ACK = 23,
    MCU_AUDIO_SENDER_DISCONNECT = 24,
    MCU_AUDIO_SENDER_DATA = 25,
    MCU_VIDEO_REGISTER = 27,
    MCU_VIDEO_REGISTER_ACK = 28,
    MCU_VIDEO_SENDER_ENABLE = 29,
    MCU_VIDEO_SENDER_ENABLE_ACK = 30,
    MCU_VIDEO_SENDER_DISABLE = 31,
    MCU_VIDEO_SENDER_DISABLE_ACK = 32,
    MCU_VIDEO_SENDER_DATA = 33,
    MCU_VIDEO_RELAY_DATA = 34,
    MCU_VIDEO_SENDER_DISCONNECT = 35,
    MCU_WB_CONNECT = 36,
    MCU_WB_CONNECT_ACK = 37,
    MCU_WB_DISCONNECT = 38,
    MCU_WB_KEEPALIVE = 39,
    MCU_WB_KEEPALIVE_ACK = 40,
    MCU_WB_CLIENT_DATA = 41,
    MCU_WB_SERVER_DATA = 42,
    MCU_DESKTOP_CONNECT = 43,
    MCU_DESKTOP_CONNECT_ACK = 44,
    MCU_DESKTOP_KEEPALIVE = 45,
    MCU_DESKTOP_KEEPALIVE_ACK = 46,
    MCU_DESKTOP_SINK_DATA = 47,
    MCU_DESKTOP_RECEIVER_DATA = 48,
    MCU_DESKTOP_DISCONNECT = 49,
    MCU_DESKTOP_REGISTER = 50,
    MCU_DESKTOP_REGISTER_ACK = 51,
    MCU_DESKTOP_SENDER_DATA = 52,
    MCU_DESKTOP_RELAY_DATA = 53,
    MCU_DESKTOP_SENDER_KEEPALIVE = 54,
    MCU_DESKTOP_SENDER_KEEPALIVE_ACK = 55,
    MCU_DESKTOP_SENDER_DISCONNECT = 56,
    MCU_FILE_CONNECT = 57,
    MCU_FILE_CONNECT_ACK = 58,
    MCU_FILE_KEEPALIVE = 59,
    MCU_FILE_KEEPALIVE_ACK = 60,
    MCU_FILE_SINK_DATA = 61,
    MCU_FILE_RECEIVER_DATA = 62,
    MCU_FILE_DISCONNECT = 63,
    MCU_FILE_REGISTER = 64,
    MCU_FILE_REGISTER_ACK = 65,
    MCU_FILE_SENDER_DATA = 66,
    MCU_FILE_RELAY_DATA = 67,
    MCU_FILE_SENDER_KEEPALIVE = 68,
    MCU_FILE_SENDER_KEEPALIVE_ACK = 69,
    MCU_FILE_SENDER_DISCONNECT = 70,
};

// Who sends a command to whom.
enum class EMcuDirection : std::uint8_t {
    ReceiverToRelay,  // a receiver or whiteboard client to a relay's sink or server session
    RelayToReceiver,
    SenderToRelay,  // a sender to a platform relay; no local relay reads these
    RelayToSender,
};

// The fields after the command byte.
enum class EMcuShape : std::uint8_t {
    Id1,        // one id; 6 bytes
    Id2,        // two ids; 10 bytes
    Id3,        // three ids (a register answer's third is not read); 14 bytes
    Id1Data,    // one id and at least one payload byte; 7 bytes or more
    Id2Data,    // two ids and a payload that may be empty; 10 bytes or more
    Connect,    // two ids, then the source relay fields (platform relay) and the user id (audio, video)
};

struct McuRow {
    std::uint8_t type;
    std::uint8_t command;
    EMcuShape shape;
    EMcuDirection direction;
    bool sourcePort;  // Connect: the source relay fields end with a port
    bool userId;      // Connect: the receiving user's id comes last
};

// The row of a command of a medium; null when the medium has no such command.
const McuRow* FindMcuRow(std::uint8_t type, std::uint8_t command);
// Every row, in command order.
std::span<const McuRow> McuRows();

// The relay that holds a channel, named in a connect to another relay so
// that it can fetch the channel from there. A file connect carries no port.
struct McuSourceRelay {
    std::array<std::uint32_t, 3> ip{};
    std::uint16_t port = 0;
};

// One datagram of media types 0, 1, 4, 5 and 6. Ids in the order of the
// row's fields: the first id, the second id, the third (a register answer's
// unread value, a sender enable's value in the second id).
struct McuDatagram {
    std::uint8_t type = 0;
    std::uint8_t command = 0;
    std::uint32_t id1 = 0;
    std::uint32_t id2 = 0;
    std::uint32_t id3 = 0;
    // Connect only: the platform-relay form, with the source relay fields.
    bool viaRelay = false;
    McuSourceRelay source;
    std::uint32_t userId = 0;
    // Rows with a payload: a view into the bytes written or read.
    const char* payload = nullptr;
    int payloadLen = 0;
};

enum class EMcuRead : std::uint8_t {
    Ok,
    Empty,
    UnknownType,     // first byte above 7
    NotMedia,        // a probe, probe answer or NAT datagram
    Short,           // fewer than 3 bytes
    UnknownCommand,  // no row of the medium has this command
    WrongLength,     // not the row's exact length, or below its minimum
};

// Whole datagram length of a row with the given form and payload; 0 when the
// datagram cannot be written (no such row, a one-id payload row without
// payload, a negative length).
int McuDatagramLength(const McuDatagram& d);
// Writes the datagram into out; the number of bytes written, 0 when it cannot
// be written or capacity is too small.
int WriteMcuDatagram(const McuDatagram& d, char* out, int capacity);
std::string McuDatagramBytes(const McuDatagram& d);

// Reads a whole datagram of media type 0, 1, 4, 5 or 6. The payload view
// points into data.
EMcuRead ReadMcuDatagram(const char* data, int len, McuDatagram& out);
// The same for the bytes after the media-type byte, as the relay's parts get
// them (body[0] is the command).
EMcuRead ReadMcuBody(std::uint8_t type, const char* body, int len, McuDatagram& out);

// Probes: [2 or 3][user id, little-endian]. The NAT query is [7]; its answer
// [7][public IPv4 address][public port], big-endian.
constexpr int kMcuProbeLength = 5;
constexpr int kMcuNatAnswerLength = 7;
std::array<char, kMcuProbeLength> WriteMcuProbe(bool answer, std::uint32_t userId);
// True for a probe or probe answer of exactly 5 bytes.
bool ReadMcuProbe(const char* data, int len, bool& answer, std::uint32_t& userId);
std::array<char, 1> WriteMcuNatQuery();
std::array<char, kMcuNatAnswerLength> WriteMcuNatAnswer(std::uint32_t ip, std::uint16_t port);
// A NAT answer without its type byte, as the peer-to-peer manager gets it:
// true at 6 bytes or more.
bool ReadMcuNatAnswerBody(const char* body, int len, std::uint32_t& ip, std::uint16_t& port);
