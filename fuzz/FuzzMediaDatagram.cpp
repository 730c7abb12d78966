// Every datagram and TCP first frame of the media socket comes from outside:
// the readers stay inside the bytes they are given, whatever the bytes claim,
// and what they accept is exactly what the writers make of it again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "LocalRelayRead.h"
#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"

namespace {

void CheckPayload(const McuDatagram& d, const char* data, int len)
{
    if (d.payloadLen < 0 || d.payloadLen > len)
        __builtin_trap();
    if (d.payloadLen > 0 && (d.payload < data || d.payload + d.payloadLen > data + len))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size > 70000)
        return 0;
    // An exact copy, so that a read one byte too far is caught.
    std::unique_ptr<char[]> copy(new char[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), bytes, size);
    const char* data = copy.get();
    const int len = static_cast<int>(size);
    const std::string input(data, size);

    McuDatagram d;
    if (ReadMcuDatagram(data, len, d) == EMcuRead::Ok) {
        CheckPayload(d, data, len);
        if (McuDatagramBytes(d) != input)
            __builtin_trap();
    }
    for (std::uint8_t type = 0; type <= 8; ++type) {
        McuDatagram body;
        if (ReadMcuBody(type, data, len, body) == EMcuRead::Ok) {
            CheckPayload(body, data, len);
            if (McuDatagramBytes(body) != std::string(1, static_cast<char>(type)) + input)
                __builtin_trap();
        }
        McuDatagram relay;
        if (size > 0 && ReadForLocalRelay(type, data, len, relay) && relay.viaRelay)
            __builtin_trap();
    }

    bool answer = false;
    std::uint32_t user = 0;
    if (ReadMcuProbe(data, len, answer, user) && std::string(WriteMcuProbe(answer, user).data(), 5) != input)
        __builtin_trap();
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    if (ReadMcuNatAnswerBody(data, len, ip, port) && size < 6)
        __builtin_trap();

    // A first frame: [type] then the data as the TCP server hands it over.
    if (size >= 4) {
        const std::uint32_t type = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                                   (std::uint32_t{bytes[2]} << 8) | bytes[3];
        McuTcpValidate v;
        if (ReadMcuTcpValidate(type, data + 4, len - 4, v) == EMcuTcpRead::Ok) {
            const std::string frame = WriteMcuTcpValidate(v);
            if (frame.size() != size + 4 || frame.compare(8, std::string::npos, input, 4, std::string::npos) != 0)
                __builtin_trap();
        }
        McuTcpValidate own;
        own.type = type;
        own.channel = 0x11223344;
        McuTcpAnswer a;
        if (CheckMcuTcpAnswer(own, type, data + 4, len - 4, true, a) && a.type != type)
            __builtin_trap();
        ReadTcpForLocalRelay(type, type, data + 4, len - 4, v);
    }
    return 0;
}
