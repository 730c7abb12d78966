/*
 * Carries queued camera command blocks to the decoders on a worker thread. AddCommand copies a
 * block into a buffer, queues it and wakes the worker, which empties the queue before it looks at
 * the repeat or sleeps. Take passes a block to Dispatch, which checks it, ranks it against the
 * camera's active command and hands it to the sender; Take then sets or clears the one repeat. The
 * factory returns a processor only once its thread has started.
 */
#include "VideoControlCommandProcessor.h"

#include <utility>

#include "YTProtocol.h"
#include "YTSettings.h"
#include "base/Clock.h"
#include "base/DataBuffer.h"
#include "serial/SerialPort.h"

namespace {

bool IsYaan(int type) { return type == 14 || type == 15; }
// Holds only for codes that passed IsYTCommandCode; Dispatch checks that first, and Take asks only
// after Dispatch succeeded.
bool IsPress(int code) { return code < 200; }

}  // namespace

CVideoControlCommandProcessor::CVideoControlCommandProcessor(std::unique_ptr<IYTSender> sender)
    : m_sender(std::move(sender))
{
}

CVideoControlCommandProcessor::~CVideoControlCommandProcessor()
{
    Stop();
}

bool CVideoControlCommandProcessor::Start()
{
    // Cleared before the thread exists, or the loop could see an earlier stop and end at once.
    m_stop = false;
    return StartThread();
}

void CVideoControlCommandProcessor::Stop()
{
    // The flag goes up before the event, so a worker woken from an endless wait finds it set.
    m_stop = true;
    m_wake.Set();
    WaitForStop();
}

void CVideoControlCommandProcessor::AddCommand(const void* data, int length)
{
    auto* buffer = new CDataBuffer();
    if (!buffer->StoreData(static_cast<const char*>(data), length)) {
        delete buffer;
        return;
    }
    m_queue.SetDataBuffer(buffer);
    m_wake.Set();
}

void CVideoControlCommandProcessor::ThreadProcMain()
{
    while (!m_stop) {
        if (CDataBuffer* buffer = m_queue.GetDataBuffer()) {
            VIDEO_CONTROL_COMMAND c;
            if (ReadVideoControlCommand(buffer->GetData(), buffer->GetLen(), c))
                Take(c);
            delete buffer;
            continue;
        }
        std::uint32_t wait = kInfiniteWait;
        if (m_repeat) {
            // Unsigned subtraction stays right when the timestamp wraps. With 150 ms gone the wait
            // is 50 ms.
            const std::uint32_t elapsed = GetTimestamp() - m_repeatTime;
            if (elapsed >= kRepeatMs) {
                Dispatch(m_repeatBlock);
                m_repeatTime = GetTimestamp();
                continue;
            }
            wait = kRepeatMs - elapsed;
        }
        m_wake.Wait(wait);
    }
}

void CVideoControlCommandProcessor::Take(const VIDEO_CONTROL_COMMAND& c)
{
    // Only a block that was sent starts or ends the repeat: a press or
    // release dropped for its priority must not take over, or stop, the
    // repeat of the command that outranks it.
    if (!Dispatch(c) || !IsYaan(c.type))
        return;
    if (IsPress(c.command)) {
        m_repeatBlock = c;
        m_repeatTime = GetTimestamp();
        m_repeat = true;
    } else {
        m_repeat = false;
    }
}

bool CVideoControlCommandProcessor::Dispatch(const VIDEO_CONTROL_COMMAND& c)
{
    if (c.priority == 0 || c.type < kFirstYTType || c.type > kLastYTType || c.port < kvserial::kFirstPort ||
        c.port > kvserial::kLastPort || c.address < 1 || c.address > 64 || !IsYTCommandCode(c.command))
        return false;
    CActive& active = m_ports[static_cast<std::size_t>(c.port - 1)][static_cast<std::size_t>(c.address - 1)];
    if (active.command != 0) {
        // Equal priority passes, so of two senders at 5 the later one takes over.
        if (c.priority < active.priority)
            return false;
        // The decoders run one motion at a time: the one under way is ended
        // first. The YAAN decoders take the new one as the end of the old.
        if (IsPress(c.command) && !IsYaan(c.type))
            m_sender->Send(c.type, c.port, c.address, c.speed, active.command + 100);
    }
    // A release empties the entry, so the next command of any nonzero priority gets through.
    if (IsPress(c.command))
        active = {c.command, c.priority};
    else
        active = {};
    m_sender->Send(c.type, c.port, c.address, c.speed, c.command);
    return true;
}

IAVVideoControlCommandProcessor* CreateVideoControlCommandProcessor()
{
    auto* processor =
        new CVideoControlCommandProcessor(std::make_unique<CYTSerialSender>(YTSettingsFile(), LogYTLine, AVSleep));
    if (!processor->Start()) {
        processor->Stop();
        delete processor;
        return nullptr;
    }
    return processor;
}
