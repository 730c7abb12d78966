#pragma once
// The command processor: a queue of command blocks and the worker thread
// that takes them in order, keeps each camera's active command and sends
// through the decoder protocols.
//
// Threads: AddCommand on any thread (it only queues); Start, Stop and the
// destructor on the owner's; everything else on the worker. The port table
// and the sender (with the encoders' state) belong to the worker alone.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "YTSender.h"
#include "base/BufferPool.h"
#include "base/Event.h"
#include "yt/KVYT.h"

class CVideoControlCommandProcessor : public IAVVideoControlCommandProcessor, private AVThread {
public:
    // A held press on the YAAN decoders is sent again this often: they stop
    // moving when the commands stop coming.
    static constexpr std::uint32_t kRepeatMs = 200;

    explicit CVideoControlCommandProcessor(std::unique_ptr<IYTSender> sender);
    // Stops the worker when the owner has not.
    ~CVideoControlCommandProcessor() override;

    bool Start();
    void Stop() override;
    void AddCommand(const void* data, int length) override;
    // True from the moment Stop was called.
    bool IsStopRequested() const { return m_stop; }

private:
    struct CActive {
        int command = 0;  // 0: none
        int priority = 0;
    };

    void ThreadProcMain() override;
    // False when the block is invalid or outranked and nothing was sent.
    bool Dispatch(const VIDEO_CONTROL_COMMAND& c);
    void Take(const VIDEO_CONTROL_COMMAND& c);

    std::unique_ptr<IYTSender> m_sender;
    CBufferPool m_queue;
    CEvent m_wake;  // auto-reset: a block was queued, or Stop
    std::atomic<bool> m_stop{false};

    std::array<std::array<CActive, 64>, 8> m_ports{};
    bool m_repeat = false;
    VIDEO_CONTROL_COMMAND m_repeatBlock;
    std::uint32_t m_repeatTime = 0;
};
