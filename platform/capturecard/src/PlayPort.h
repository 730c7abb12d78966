#pragma once
// One port of the stream player: the input buffer, and the thread that
// takes the stream from it through libavcodec's H.264 parser (so input may
// be split anywhere) and decoder and hands each picture as YV12 to the
// decode callback. A picture comes out once the start of the next one is
// in: the byte stream carries no lengths.
//
// Threads: the calls from any thread, under the port's lock; the decoding
// thread makes the callback without it.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "capturecard/CardPlayer.h"

struct AVCodecContext;
struct AVCodecParserContext;
struct AVLibrary;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class CPlayPort {
public:
    CPlayPort(std::int32_t port, std::uint32_t bufferSize);
    ~CPlayPort();
    CPlayPort(const CPlayPort&) = delete;
    CPlayPort& operator=(const CPlayPort&) = delete;

    // Whether the parser and decoder could be made.
    bool IsOpen() const { return m_context != nullptr; }
    bool OnOwnThread() const;

    void SetCallback(PlayDecodeCallback callback);
    void SetMode(std::int32_t mode);
    bool Play();
    // Ends the decoding thread; false when called on it.
    bool Stop();
    bool Input(const std::uint8_t* data, std::uint32_t size);
    bool WaitIdle(std::uint32_t timeoutMs);

private:
    void Run();
    void Decode(const std::uint8_t* data, std::size_t size);
    void DecodePacket(const std::uint8_t* data, int size);
    void Deliver(const AVFrame& picture);
    bool OpenParser();

    const std::int32_t m_port;
    std::mutex m_lock;
    std::condition_variable_any m_wake;
    std::vector<std::uint8_t> m_ring;
    std::size_t m_head = 0;
    std::size_t m_size = 0;
    bool m_playing = false;
    bool m_stop = false;
    bool m_busy = false;
    PlayDecodeCallback m_callback = nullptr;
    std::int32_t m_mode = 0;
    std::thread m_thread;
    std::thread::id m_threadId;

    // FFmpeg, loaded by the constructor; null when it cannot be.
    const AVLibrary* m_av = nullptr;
    // The decoding thread only (and the constructor and destructor).
    AVCodecParserContext* m_parser = nullptr;
    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    AVFrame* m_picture = nullptr;
    SwsContext* m_sws = nullptr;
    int m_swsFormat = -1;
    int m_swsWidth = 0;
    int m_swsHeight = 0;
    std::size_t m_unframed = 0;
    std::int64_t m_pictures = 0;
    std::vector<std::uint8_t> m_chunk;
    std::vector<std::uint8_t> m_yv12;
};
