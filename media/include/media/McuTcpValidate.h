#pragma once
// The first frame of every TCP media connection and its answer: [connection
// type u32][length u32][data], big-endian, sent raw before any framed data.
// The connecting endpoint names its channel (and, towards a platform relay
// that is to fetch the channel elsewhere, the source relay fields); the
// accepting side answers with the same three fields.
//
// Threads: pure functions, any thread.
#include <cstdint>
#include <string>

#include "media/McuDatagram.h"

enum MCU_TCP_TYPE : std::uint32_t {
    MCU_TCP_AUDIO_SENDER = 2,
    MCU_TCP_AUDIO_RECEIVER = 3,
    MCU_TCP_VIDEO_SENDER = 7,
    MCU_TCP_VIDEO_RECEIVER = 8,
    MCU_TCP_WB_CLIENT = 9,
    MCU_TCP_DESKTOP_SENDER = 10,
    MCU_TCP_DESKTOP_RECEIVER = 11,
    MCU_TCP_FILE_SENDER = 12,
    MCU_TCP_FILE_RECEIVER = 13,
};

constexpr int kMcuTcpHeadLength = 8;

struct McuTcpValidate {
    std::uint32_t type = 0;
    std::uint32_t channel = 0;
    // Audio and video receivers always carry the source relay fields and the
    // user id; whiteboard clients and desktop and file receivers only towards
    // a platform relay (the file receiver's fields have no port).
    bool viaRelay = false;
    McuSourceRelay source;
    std::uint32_t userId = 0;
};

enum class EMcuTcpRead : std::uint8_t {
    Ok,
    UnknownType,
    WrongLength,
};

// Length of the first frame's data for this type and form; 0 for an unknown
// type.
int McuTcpValidateDataLength(std::uint32_t type, bool viaRelay);
// The whole raw first frame; empty for an unknown type.
std::string WriteMcuTcpValidate(const McuTcpValidate& v);
// Reads the data of a first frame as the TCP server hands it over (type and
// data already split from the head).
EMcuTcpRead ReadMcuTcpValidate(std::uint32_t type, const void* data, int len, McuTcpValidate& out);

// The answer: channel id and sink id (types 3 and 8), the sender id the relay
// assigned (10 and 12; 0 refuses) or the channel id (the others).
struct McuTcpAnswer {
    std::uint32_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t sinkId = 0;
};

// The whole raw answer; empty for an unknown type.
std::string WriteMcuTcpAnswer(const McuTcpAnswer& a);
// The connecting side's check of the answer it got for its own first frame:
// exactly the data length of its type, its own channel id where one is
// echoed, a non-zero sender id; with sameType also the answer's type equal to
// its own (the framed-socket connector's rule).
bool CheckMcuTcpAnswer(const McuTcpValidate& own, std::uint32_t type, const void* data, int len, bool sameType,
                       McuTcpAnswer& out);
