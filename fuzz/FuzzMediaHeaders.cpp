// Video frames and audio packets come from peers, recordings and stream
// files: their header readers must stay inside the bytes received, and what
// they read must write back to the same header bytes.
#include "interfaces/AudioTypes.h"
#include "interfaces/VideoTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 16))
        return 0;
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);

    VideoFrameView frame;
    if (ReadVideoFrame(bytes.get(), size, frame)) {
        if (frame.picture && (frame.picture < bytes.get() || frame.picture + frame.pictureLength != bytes.get() + size))
            __builtin_trap();
        if (frame.hasFormat || !frame.head.keyFrame) {
            std::uint8_t head[kVideoKeyFrameHeadSize];
            const std::size_t n = WriteVideoFrameHead(frame.head, head, sizeof head);
            // The flag is written as 1 whatever non-zero value it had.
            if (n == 0 || std::memcmp(head + 1, bytes.get() + 1, n - 1) != 0 || (head[0] != 0) != (bytes[0] != 0))
                __builtin_trap();
        }
    }

    AudioPacketView packet;
    if (ReadAudioPacket(bytes.get(), size, packet)) {
        if (packet.payload != bytes.get() + kAudioPacketHeadSize || packet.payloadLength + kAudioPacketOverhead != size)
            __builtin_trap();
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
        std::memcpy(copy.get() + kAudioPacketHeadSize, packet.payload, packet.payloadLength);
        if (FinishAudioPacket(packet.head, copy.get(), packet.payloadLength) != size ||
            std::memcmp(copy.get(), bytes.get(), size - 1) != 0 || copy[size - 1] != kAudioPacketTrailer)
            __builtin_trap();
    }
    return 0;
}
