/*
 * Translates media datagrams between their wire bytes and McuDatagram, driven by a single table. A
 * row gives a command's shape, its direction and which optional fields its connect carries;
 * FixedLength turns that into a byte count. The writer and the reader settle the length first and
 * then walk the fields in the same order: type, command, ids, connect fields, payload, with
 * numbers big-endian. A change to one walk or to a length must be made in all of them. Probes and
 * NAT messages do not use the table and have small layouts of their own. Nothing is stored between
 * calls.
 */
#include "media/McuDatagram.h"

#include <cstring>

#include "ByteOrder.h"

using namespace kvmedia;

namespace {

using D = EMcuDirection;
using S = EMcuShape;

// One row per command of every medium, in command order.
constexpr McuRow kRows[] = {
    // audio
    {MCU_MEDIA_AUDIO, MCU_AUDIO_CONNECT, S::Connect, D::ReceiverToRelay, true, true},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_CONNECT_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SINK_DATA, S::Id2Data, D::RelayToReceiver, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_ENABLE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_ENABLE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_DISABLE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_DISABLE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_DISCONNECT, S::Id1, D::ReceiverToRelay, false, false},
    // video
    {MCU_MEDIA_VIDEO, MCU_VIDEO_CONNECT, S::Connect, D::ReceiverToRelay, true, true},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_CONNECT_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_ENABLE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_ENABLE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_DISABLE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_DISABLE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SINK_DATA, S::Id2Data, D::RelayToReceiver, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_RECEIVER_DATA, S::Id1Data, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_DISCONNECT, S::Id1, D::ReceiverToRelay, false, false},
    // audio sender
    {MCU_MEDIA_AUDIO, MCU_AUDIO_REGISTER, S::Id2, D::SenderToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_REGISTER_ACK, S::Id3, D::RelayToSender, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_ENABLE, S::Id2, D::RelayToSender, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_ENABLE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_DISABLE, S::Id1, D::RelayToSender, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_DISABLE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_DISCONNECT, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_AUDIO, MCU_AUDIO_SENDER_DATA, S::Id1Data, D::SenderToRelay, false, false},
    // video sender
    {MCU_MEDIA_VIDEO, MCU_VIDEO_REGISTER, S::Id2, D::SenderToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_REGISTER_ACK, S::Id3, D::RelayToSender, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_ENABLE, S::Id2, D::RelayToSender, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_ENABLE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_DISABLE, S::Id1, D::RelayToSender, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_DISABLE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_DATA, S::Id1Data, D::SenderToRelay, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_RELAY_DATA, S::Id1Data, D::RelayToSender, false, false},
    {MCU_MEDIA_VIDEO, MCU_VIDEO_SENDER_DISCONNECT, S::Id1, D::SenderToRelay, false, false},
    // whiteboard: the client plays the receiver, the server session the sink
    {MCU_MEDIA_WB, MCU_WB_CONNECT, S::Connect, D::ReceiverToRelay, true, false},
    {MCU_MEDIA_WB, MCU_WB_CONNECT_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_WB, MCU_WB_DISCONNECT, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_WB, MCU_WB_KEEPALIVE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_WB, MCU_WB_KEEPALIVE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_WB, MCU_WB_CLIENT_DATA, S::Id1Data, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_WB, MCU_WB_SERVER_DATA, S::Id2Data, D::RelayToReceiver, false, false},
    // desktop
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT, S::Connect, D::ReceiverToRelay, true, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_CONNECT_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_KEEPALIVE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_KEEPALIVE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_SINK_DATA, S::Id2Data, D::RelayToReceiver, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_RECEIVER_DATA, S::Id1Data, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_DISCONNECT, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_REGISTER, S::Id2, D::SenderToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_REGISTER_ACK, S::Id3, D::RelayToSender, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_DATA, S::Id1Data, D::SenderToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_RELAY_DATA, S::Id1Data, D::RelayToSender, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_KEEPALIVE, S::Id1, D::RelayToSender, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_KEEPALIVE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_DESKTOP, MCU_DESKTOP_SENDER_DISCONNECT, S::Id1, D::SenderToRelay, false, false},
    // file: the desktop dialogue 14 codes higher; its connect names no port
    {MCU_MEDIA_FILE, MCU_FILE_CONNECT, S::Connect, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_CONNECT_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_KEEPALIVE, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_KEEPALIVE_ACK, S::Id2, D::RelayToReceiver, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_SINK_DATA, S::Id2Data, D::RelayToReceiver, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_RECEIVER_DATA, S::Id1Data, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_DISCONNECT, S::Id1, D::ReceiverToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_REGISTER, S::Id2, D::SenderToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_REGISTER_ACK, S::Id3, D::RelayToSender, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_SENDER_DATA, S::Id1Data, D::SenderToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_RELAY_DATA, S::Id1Data, D::RelayToSender, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_SENDER_KEEPALIVE, S::Id1, D::RelayToSender, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_SENDER_KEEPALIVE_ACK, S::Id1, D::SenderToRelay, false, false},
    {MCU_MEDIA_FILE, MCU_FILE_SENDER_DISCONNECT, S::Id1, D::SenderToRelay, false, false},
};

// Lengths count the media-type byte, as the tables do.
constexpr int kTypeAndCommand = 2;
// Must equal 4 bytes for each entry of source.ip, so three entries: the walks loop over that
// array, while the lengths rely on this number.
constexpr int kSourceIps = 12;

// Names the types that have rows in the table, so that ReadMcuBody can tell a known type without
// rows, such as the NAT one, from an unknown type.
bool IsMedia(std::uint8_t type)
{
    return type == MCU_MEDIA_AUDIO || type == MCU_MEDIA_VIDEO || type == MCU_MEDIA_WB || type == MCU_MEDIA_DESKTOP ||
           type == MCU_MEDIA_FILE;
}

// Length of the connect's fields after the two ids.
int ConnectExtra(const McuRow& row, bool viaRelay)
{
    // The audio connect, with both optional fields, gives 4 directly and 12 + 2 + 4 = 18 via a
    // relay. The file connect, with neither, gives 0 and 12.
    int n = 0;
    if (viaRelay)
        n += kSourceIps + (row.sourcePort ? 2 : 0);
    if (row.userId)
        n += 4;
    return n;
}

// Length of a row without its payload (the whole length of a control row).
int FixedLength(const McuRow& row, bool viaRelay)
{
    // In bytes: one id makes 6, two make 10, three make 14. An audio connect is 2 + 8 + 4 = 14
    // directly or 2 + 8 + 18 = 28 via a relay. Shapes other than Connect ignore viaRelay.
    switch (row.shape) {
    case S::Id1:
    case S::Id1Data:
        return kTypeAndCommand + 4;
    case S::Id2:
    case S::Id2Data:
        return kTypeAndCommand + 8;
    case S::Id3:
        return kTypeAndCommand + 12;
    case S::Connect:
        return kTypeAndCommand + 8 + ConnectExtra(row, viaRelay);
    }
    return 0;
}

// Only these two shapes have an open length; the others must match FixedLength exactly.
bool HasPayload(const McuRow& row) { return row.shape == S::Id1Data || row.shape == S::Id2Data; }

}  // namespace

// Type and command are matched together, as a command code has meaning only within its medium. The
// result points into the constant table, so it stays valid, and is null for a pair without a row.
const McuRow* FindMcuRow(std::uint8_t type, std::uint8_t command)
{
    for (const McuRow& row : kRows)
        if (row.type == type && row.command == command)
            return &row;
    return nullptr;
}

// The span views the constant table itself, so it may be kept.
std::span<const McuRow> McuRows() { return kRows; }

// Returns 0 for a datagram that cannot be written: no row for it, a negative payload length, or a
// length without a pointer. An Id1Data row with 100 payload bytes gives 6 + 100 = 106.
int McuDatagramLength(const McuDatagram& d)
{
    const McuRow* row = FindMcuRow(d.type, d.command);
    if (!row || d.payloadLen < 0 || (d.payloadLen > 0 && !d.payload))
        return 0;
    const int fixed = FixedLength(*row, row->shape == S::Connect && d.viaRelay);
    // A payload set on a control row is left out, not refused.
    if (!HasPayload(*row))
        return fixed;
    // Id1Data needs at least one payload byte while Id2Data may be empty. ReadMcuBody applies the
    // same rule, so whatever is written here can be read back.
    if (row->shape == S::Id1Data && d.payloadLen < 1)
        return 0;
    return fixed + d.payloadLen;
}

int WriteMcuDatagram(const McuDatagram& d, char* out, int capacity)
{
    // The only bounds check: len covers all the writes below, and on failure out is left
    // untouched.
    const int len = McuDatagramLength(d);
    if (len == 0 || !out || capacity < len)
        return 0;
    // A length other than 0 proves that the row exists.
    const McuRow& row = *FindMcuRow(d.type, d.command);
    char* p = out;
    *p++ = static_cast<char>(d.type);
    *p++ = static_cast<char>(d.command);
    PutU32BE(p, d.id1);
    p += 4;
    // All shapes but these two carry a second id, the connect included.
    if (row.shape != S::Id1 && row.shape != S::Id1Data) {
        PutU32BE(p, d.id2);
        p += 4;
    }
    if (row.shape == S::Id3) {
        PutU32BE(p, d.id3);
        p += 4;
    }
    if (row.shape == S::Connect) {
        // Addresses, then port, then user id. Port and user id depend on the row, so the user id's
        // offset differs between media.
        if (d.viaRelay) {
            for (std::uint32_t ip : d.source.ip) {
                PutU32BE(p, ip);
                p += 4;
            }
            if (row.sourcePort) {
                PutU16BE(p, d.source.port);
                p += 2;
            }
        }
        if (row.userId) {
            PutU32BE(p, d.userId);
            p += 4;
        }
    }
    // An empty payload may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (HasPayload(row) && d.payloadLen > 0) {
        std::memcpy(p, d.payload, static_cast<std::size_t>(d.payloadLen));
        p += d.payloadLen;
    }
    return static_cast<int>(p - out);
}

// Gives an empty string for a datagram that cannot be written, so callers can test for that
// instead of an error code.
std::string McuDatagramBytes(const McuDatagram& d)
{
    std::string bytes(static_cast<std::size_t>(McuDatagramLength(d)), '\0');
    if (!bytes.empty())
        WriteMcuDatagram(d, bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// Splits off the type byte. A lone byte passes a body length of 0: for audio the verdict is Short,
// while a NAT query gives NotMedia because the type is judged first.
EMcuRead ReadMcuDatagram(const char* data, int len, McuDatagram& out)
{
    if (!data || len <= 0)
        return EMcuRead::Empty;
    return ReadMcuBody(static_cast<std::uint8_t>(data[0]), data + 1, len - 1, out);
}

// Sets out only when the result is Ok. The payload is not copied: out.payload points into body, so
// body must stay alive and unchanged while out is in use.
EMcuRead ReadMcuBody(std::uint8_t type, const char* body, int len, McuDatagram& out)
{
    // Relies on MCU_MEDIA_NAT being the highest known type code; a new type above it would be
    // refused here.
    if (type > MCU_MEDIA_NAT)
        return EMcuRead::UnknownType;
    if (!IsMedia(type))
        return EMcuRead::NotMedia;
    // The whole datagram is one byte longer than the body.
    if (!body || len + 1 < 3)
        return EMcuRead::Short;
    const auto command = static_cast<std::uint8_t>(body[0]);
    const McuRow* row = FindMcuRow(type, command);
    if (!row)
        return EMcuRead::UnknownCommand;
    // Counts the type byte again, because FixedLength does.
    const int whole = len + 1;
    bool viaRelay = false;
    // Nothing in the bytes says whether relay fields are present, so the length decides: a file
    // connect is direct at 10 bytes and via a relay at 22, an audio connect at 14 and 28. The two
    // lengths of a row differ by at least 12, so they cannot be confused.
    if (row->shape == S::Connect) {
        if (whole == FixedLength(*row, true))
            viaRelay = true;
        else if (whole != FixedLength(*row, false))
            return EMcuRead::WrongLength;
    } else if (HasPayload(*row)) {
        // The smallest valid datagram is 7 bytes for Id1Data, with one byte of payload, and 10 for
        // Id2Data with none.
        const int minimum = FixedLength(*row, false) + (row->shape == S::Id1Data ? 1 : 0);
        if (whole < minimum)
            return EMcuRead::WrongLength;
    } else if (whole != FixedLength(*row, false)) {
        return EMcuRead::WrongLength;
    }

    // The length is settled by now, so the reads below stay inside body without further checks.
    McuDatagram d;
    d.type = type;
    d.command = command;
    d.viaRelay = viaRelay;
    const char* p = body + 1;
    d.id1 = GetU32BE(p);
    p += 4;
    if (row->shape != S::Id1 && row->shape != S::Id1Data) {
        d.id2 = GetU32BE(p);
        p += 4;
    }
    if (row->shape == S::Id3) {
        d.id3 = GetU32BE(p);
        p += 4;
    }
    if (row->shape == S::Connect) {
        if (viaRelay) {
            for (std::uint32_t& ip : d.source.ip) {
                ip = GetU32BE(p);
                p += 4;
            }
            if (row->sourcePort) {
                d.source.port = GetU16BE(p);
                p += 2;
            }
        }
        if (row->userId) {
            d.userId = GetU32BE(p);
            p += 4;
        }
    }
    if (HasPayload(*row)) {
        // Whatever follows the ids is payload. For a 106-byte Id1Data datagram len is 105 and p
        // stands 5 bytes into body, behind the command and one id, which leaves 100.
        d.payloadLen = static_cast<int>(body + len - p);
        // An empty payload becomes null with length 0, a pair the writer accepts.
        d.payload = d.payloadLen > 0 ? p : nullptr;
    }
    out = d;
    return EMcuRead::Ok;
}

std::array<char, kMcuProbeLength> WriteMcuProbe(bool answer, std::uint32_t userId)
{
    std::array<char, kMcuProbeLength> bytes{};
    bytes[0] = static_cast<char>(answer ? MCU_MEDIA_PROBE_ACK : MCU_MEDIA_PROBE);
    // The id is little-endian here, unlike the ids in the table's datagrams: user 1 is sent as 01
    // 00 00 00. Mixing up the helpers would reverse its bytes.
    PutU32LE(bytes.data() + 1, userId);
    return bytes;
}

// The length must match exactly, and answer and userId are left alone on false.
bool ReadMcuProbe(const char* data, int len, bool& answer, std::uint32_t& userId)
{
    if (!data || len != kMcuProbeLength)
        return false;
    const auto type = static_cast<std::uint8_t>(data[0]);
    if (type != MCU_MEDIA_PROBE && type != MCU_MEDIA_PROBE_ACK)
        return false;
    answer = type == MCU_MEDIA_PROBE_ACK;
    userId = GetU32LE(data + 1);
    return true;
}

// The query is the type byte alone; the answer starts with that same type.
std::array<char, 1> WriteMcuNatQuery() { return {static_cast<char>(MCU_MEDIA_NAT)}; }

// The address takes bytes 1 to 4 and the port bytes 5 and 6, both big-endian.
std::array<char, kMcuNatAnswerLength> WriteMcuNatAnswer(std::uint32_t ip, std::uint16_t port)
{
    std::array<char, kMcuNatAnswerLength> bytes{};
    bytes[0] = static_cast<char>(MCU_MEDIA_NAT);
    PutU32BE(bytes.data() + 1, ip);
    PutU16BE(bytes.data() + 5, port);
    return bytes;
}

// Takes the answer without its type byte, so the offsets are one lower than in WriteMcuNatAnswer:
// address at 0, port at 4. A longer body is accepted and its extra bytes are ignored, unlike a
// probe. On false, ip and port keep their values.
bool ReadMcuNatAnswerBody(const char* body, int len, std::uint32_t& ip, std::uint16_t& port)
{
    if (!body || len < kMcuNatAnswerLength - 1)
        return false;
    ip = GetU32BE(body);
    port = GetU16BE(body + 4);
    return true;
}
