/*
 * Converts the first frame a media TCP connection sends, and the answer to it, between structs and
 * big-endian bytes. FormOf sorts each connection type into a layout, and the length functions and
 * both validation codecs follow that layout, so sizes and fields have to change together. The
 * writers produce a head of type and data length followed by the data; the readers take the data
 * alone, with the type already parsed. A length of 0 stands for an unknown type throughout.
 */
#include "media/McuTcpValidate.h"

#include "ByteOrder.h"

using namespace kvmedia;

namespace {

enum class EForm : std::uint8_t {
    ChannelOnly,   // senders: the channel id
    Receiver,      // audio and video receivers: channel, source relay fields with port, user id
    RelayWithPort, // whiteboard clients, desktop receivers: channel [+ source relay fields with port]
    RelayNoPort,   // file receivers: channel [+ three addresses]
    Unknown,
};

EForm FormOf(std::uint32_t type)
{
    switch (type) {
    case MCU_TCP_AUDIO_SENDER:
    case MCU_TCP_VIDEO_SENDER:
    case MCU_TCP_DESKTOP_SENDER:
    case MCU_TCP_FILE_SENDER:
        return EForm::ChannelOnly;
    case MCU_TCP_AUDIO_RECEIVER:
    case MCU_TCP_VIDEO_RECEIVER:
        return EForm::Receiver;
    case MCU_TCP_WB_CLIENT:
    case MCU_TCP_DESKTOP_RECEIVER:
        return EForm::RelayWithPort;
    case MCU_TCP_FILE_RECEIVER:
        return EForm::RelayNoPort;
    default:
        return EForm::Unknown;
    }
}

// A receiver's answer carries two ids (8 bytes), the answers of the other known types one (4
// bytes).
int AnswerDataLength(std::uint32_t type)
{
    const EForm form = FormOf(type);
    if (form == EForm::Unknown)
        return 0;
    return form == EForm::Receiver ? 8 : 4;
}

bool AnswersSenderId(std::uint32_t type) { return type == MCU_TCP_DESKTOP_SENDER || type == MCU_TCP_FILE_SENDER; }

}  // namespace

// The sums behind the numbers: channel 4, three addresses 12, port 2, user id 4. A receiver thus
// has 4 + 12 + 2 + 4 = 22 with or without a relay, while a file receiver via a relay has 4 + 12 =
// 16.
int McuTcpValidateDataLength(std::uint32_t type, bool viaRelay)
{
    switch (FormOf(type)) {
    case EForm::ChannelOnly:
        return 4;
    case EForm::Receiver:
        return 22;
    case EForm::RelayWithPort:
        return viaRelay ? 18 : 4;
    case EForm::RelayNoPort:
        return viaRelay ? 16 : 4;
    case EForm::Unknown:
        break;
    }
    return 0;
}

std::string WriteMcuTcpValidate(const McuTcpValidate& v)
{
    const EForm form = FormOf(v.type);
    const int n = McuTcpValidateDataLength(v.type, v.viaRelay);
    if (n == 0)
        return {};
    std::string bytes(static_cast<std::size_t>(kMcuTcpHeadLength + n), '\0');
    char* p = bytes.data();
    PutU32BE(p, v.type);
    PutU32BE(p + 4, static_cast<std::uint32_t>(n));
    p += kMcuTcpHeadLength;
    PutU32BE(p, v.channel);
    p += 4;
    // Receivers write the source fields even when viaRelay is false, since their length is fixed
    // at 22.
    const bool fields = form == EForm::Receiver || ((form == EForm::RelayWithPort || form == EForm::RelayNoPort) && v.viaRelay);
    if (fields) {
        for (std::uint32_t ip : v.source.ip) {
            PutU32BE(p, ip);
            p += 4;
        }
        if (form != EForm::RelayNoPort) {
            PutU16BE(p, v.source.port);
            p += 2;
        }
    }
    if (form == EForm::Receiver)
        PutU32BE(p, v.userId);
    return bytes;
}

EMcuTcpRead ReadMcuTcpValidate(std::uint32_t type, const void* data, int len, McuTcpValidate& out)
{
    const EForm form = FormOf(type);
    if (form == EForm::Unknown)
        return EMcuTcpRead::UnknownType;
    bool viaRelay = false;
    // The data has no relay flag, so its length decides: 18 bytes from a desktop receiver mean
    // relay fields, 4 mean none. Senders have one length for both cases and are kept out of this
    // branch.
    if (len == McuTcpValidateDataLength(type, true) && form != EForm::ChannelOnly)
        viaRelay = true;
    else if (len != McuTcpValidateDataLength(type, false))
        return EMcuTcpRead::WrongLength;
    if (!data)
        return EMcuTcpRead::WrongLength;

    // Filled locally and copied at the end, so out keeps its old value on a failed read.
    McuTcpValidate v;
    v.type = type;
    v.viaRelay = viaRelay || form == EForm::Receiver;
    const char* p = static_cast<const char*>(data);
    v.channel = GetU32BE(p);
    p += 4;
    if (v.viaRelay) {
        for (std::uint32_t& ip : v.source.ip) {
            ip = GetU32BE(p);
            p += 4;
        }
        if (form != EForm::RelayNoPort) {
            v.source.port = GetU16BE(p);
            p += 2;
        }
    }
    if (form == EForm::Receiver)
        v.userId = GetU32BE(p);
    out = v;
    return EMcuTcpRead::Ok;
}

std::string WriteMcuTcpAnswer(const McuTcpAnswer& a)
{
    const int n = AnswerDataLength(a.type);
    if (n == 0)
        return {};
    std::string bytes(static_cast<std::size_t>(kMcuTcpHeadLength + n), '\0');
    char* p = bytes.data();
    PutU32BE(p, a.type);
    PutU32BE(p + 4, static_cast<std::uint32_t>(n));
    PutU32BE(p + 8, a.id);
    if (n == 8)
        PutU32BE(p + 12, a.sinkId);
    return bytes;
}

bool CheckMcuTcpAnswer(const McuTcpValidate& own, std::uint32_t type, const void* data, int len, bool sameType,
                       McuTcpAnswer& out)
{
    const int n = AnswerDataLength(own.type);
    if (n == 0 || len != n || !data)
        return false;
    if (sameType && type != own.type)
        return false;
    const char* p = static_cast<const char*>(data);
    McuTcpAnswer a;
    a.type = type;
    a.id = GetU32BE(p);
    if (n == 8)
        a.sinkId = GetU32BE(p + 4);
    // Desktop and file senders are given an id, which must not be 0; the other types must get
    // their own channel back.
    if (AnswersSenderId(own.type) ? a.id == 0 : a.id != own.channel)
        return false;
    out = a;
    return true;
}
