#pragma once
// Byte order and the command numbers of the relay's datagrams, written from
// the wire rules rather than taken from the client's codec, so that a fault
// on one side is not mirrored on the other. Every integer wider than a byte
// is big-endian; a datagram is [media type][command][ids][payload].
//
// Threads: pure functions and constants.
#include <cstdint>
#include <string>

namespace relaywire {

inline std::uint32_t U32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (std::uint32_t(u[0]) << 24) | (std::uint32_t(u[1]) << 16) | (std::uint32_t(u[2]) << 8) | u[3];
}

inline std::uint16_t U16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint16_t>((u[0] << 8) | u[1]);
}

inline void PutU32(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

inline void PutU16(std::string& out, std::uint16_t v)
{
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// [type][command] then the ids.
inline std::string Head(std::uint8_t type, std::uint8_t command, std::uint32_t id1)
{
    std::string out{static_cast<char>(type), static_cast<char>(command)};
    PutU32(out, id1);
    return out;
}

inline std::string Head(std::uint8_t type, std::uint8_t command, std::uint32_t id1, std::uint32_t id2)
{
    std::string out = Head(type, command, id1);
    PutU32(out, id2);
    return out;
}

// Media types.
constexpr std::uint8_t kAudio = 0;
constexpr std::uint8_t kVideo = 1;
constexpr std::uint8_t kBoard = 4;
constexpr std::uint8_t kDesktop = 5;
constexpr std::uint8_t kFile = 6;
constexpr std::uint8_t kNat = 7;

// The longest audio datagram either side sends.
constexpr int kMaxAudioDatagram = 1076;

// The receiver's dialogue with a relay, per medium; audio and video have
// enable and disable, desktop and file keep-alives instead. 0 where the
// medium has no such command.
struct CReceiverCodes {
    std::uint8_t connect, connectAck, data, enable, enableAck, disable, disableAck, up, disconnect, keepAlive,
        keepAliveAck;
    int connectLength;  // the platform relay's form
    bool connectHasPort;
    bool connectHasUser;
};

// The sender's dialogue with a platform relay.
struct CSenderCodes {
    std::uint8_t reg, regAck, enable, enableAck, disable, disableAck, disconnect, data, down, keepAlive, keepAliveAck;
};

// The entry of a stream medium's table (audio, video, desktop, file); null
// for the others.
template <typename T>
const T* ByMedium(std::uint8_t type, const T& audio, const T& video, const T& desktop, const T& file)
{
    switch (type) {
    case kAudio:
        return &audio;
    case kVideo:
        return &video;
    case kDesktop:
        return &desktop;
    case kFile:
        return &file;
    default:
        return nullptr;
    }
}

inline const CReceiverCodes* ReceiverCodes(std::uint8_t type)
{
    static constexpr CReceiverCodes audio{0, 1, 2, 4, 5, 6, 7, 0, 8, 0, 0, 28, true, true};
    static constexpr CReceiverCodes video{9, 10, 15, 11, 12, 13, 14, 16, 17, 0, 0, 28, true, true};
    static constexpr CReceiverCodes desktop{43, 44, 47, 0, 0, 0, 0, 48, 49, 45, 46, 24, true, false};
    static constexpr CReceiverCodes file{57, 58, 61, 0, 0, 0, 0, 62, 63, 59, 60, 22, false, false};
    return ByMedium(type, audio, video, desktop, file);
}

inline const CSenderCodes* SenderCodes(std::uint8_t type)
{
    static constexpr CSenderCodes audio{18, 19, 20, 21, 22, 23, 24, 25, 0, 0, 0};
    static constexpr CSenderCodes video{27, 28, 29, 30, 31, 32, 35, 33, 34, 0, 0};
    static constexpr CSenderCodes desktop{50, 51, 0, 0, 0, 0, 56, 52, 53, 54, 55};
    static constexpr CSenderCodes file{64, 65, 0, 0, 0, 0, 70, 66, 67, 68, 69};
    return ByMedium(type, audio, video, desktop, file);
}

// Whiteboard commands.
constexpr std::uint8_t kBoardConnect = 36;
constexpr std::uint8_t kBoardConnectAck = 37;
constexpr std::uint8_t kBoardDisconnect = 38;
constexpr std::uint8_t kBoardKeepAlive = 39;
constexpr std::uint8_t kBoardKeepAliveAck = 40;
constexpr std::uint8_t kBoardClientData = 41;
constexpr std::uint8_t kBoardServerData = 42;
constexpr int kBoardConnectLength = 24;

// TCP first frames: [type][n][data]; the types of the connecting endpoints.
constexpr std::uint32_t kTcpAudioSender = 2;
constexpr std::uint32_t kTcpAudioReceiver = 3;
constexpr std::uint32_t kTcpVideoSender = 7;
constexpr std::uint32_t kTcpVideoReceiver = 8;
constexpr std::uint32_t kTcpBoardClient = 9;
constexpr std::uint32_t kTcpDesktopSender = 10;
constexpr std::uint32_t kTcpDesktopReceiver = 11;
constexpr std::uint32_t kTcpFileSender = 12;
constexpr std::uint32_t kTcpFileReceiver = 13;

// One-byte controls on TCP legs.
constexpr char kTcpAudioEnable = 0x00;
constexpr char kTcpAudioDisable = 0x01;
constexpr char kTcpVideoEnable = 0x04;
constexpr char kTcpVideoDisable = 0x05;
constexpr char kTcpKeyFrameRequest = 0x06;

}  // namespace relaywire
