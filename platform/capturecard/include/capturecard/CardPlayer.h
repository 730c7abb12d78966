#pragma once
// The card's stream player: a card stream (as the card's channels make it)
// in, decoded pictures out through a callback. This layer of our own
// decodes with libavcodec's H.264 parser and decoder, so the input may be
// split anywhere; each picture comes as YV12 (frame type 3).
//
// Ports 0 to kPlayPortsMax - 1, each one stream. Results: true for success.
//
// Threads: every call from any thread; each playing port decodes on a
// thread of its own, which calls the decode callback with no lock of the
// layer held. Stop and CloseStream called from another thread return once
// that thread has ended; from the decode callback they fail.
#include <cstdint>

constexpr int kPlayPortsMax = 512;
// The frame type of a YV12 picture.
constexpr int kPlayFrameYV12 = 3;
// The largest picture a port decodes (more would let a peer's stream claim
// unbounded memory).
constexpr int kPlayMaxPixels = 1920 * 1088;

struct FRAME_INFO {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stamp = 0;  // milliseconds of the stream
    std::int32_t type = 0;
    std::int32_t frameRate = 0;
};

// On the port's decoding thread; buffer valid during the call only.
using PlayDecodeCallback = void (*)(std::int32_t port, const std::uint8_t* buffer, std::int32_t size,
                                    const FRAME_INFO* info, std::int32_t reserved1, std::int32_t reserved2);

// Opens the port with the stream's file header (which must begin with the
// card's four bytes 34 48 4B 48) and an input buffer of bufferSize bytes
// (4096 to 64 MiB); false for a port in use or outside the range.
bool Hik_PlayM4_OpenStream(std::int32_t port, const std::uint8_t* header, std::uint32_t headerSize,
                           std::uint32_t bufferSize);
bool Hik_PlayM4_CloseStream(std::int32_t port);
bool Hik_PlayM4_SetDecCallBack(std::int32_t port, PlayDecodeCallback callback);
// 0: a real-time stream, 1: a file's stream.
bool Hik_PlayM4_SetStreamOpenMode(std::int32_t port, std::int32_t mode);
// Starts decoding; the layer draws nothing itself, whatever the window.
bool Hik_PlayM4_Play(std::int32_t port, void* window);
bool Hik_PlayM4_Stop(std::int32_t port);
// Queues stream bytes; false, nothing taken, when they do not fit what is
// left of the buffer (or the port is not open).
bool Hik_PlayM4_InputData(std::int32_t port, const std::uint8_t* data, std::uint32_t size);
