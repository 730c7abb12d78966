// A reliable session fed whatever a hostile peer sends, as a sequence of
// packets: it stays inside the bytes, holds no more than its bounds allow and
// never delivers a frame beyond its limit. Input: the frame limit's size class
// in the first byte, then packets as [u16 length][bytes].
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/SCTPSession.h"

namespace {

class CFuzzSession : public CSCTPSession {
public:
    void OnSCTPSessionNotifyReceivedFrame(const char* data, int len) override
    {
        if (len <= 0 || static_cast<std::uint32_t>(len) > GetFrameSizeLimit())
            __builtin_trap();
        volatile char sink = data[0];
        sink = static_cast<char>(sink ^ data[len - 1]);
    }
    void OnSCTPSessionNotifySendData(const char* data, int len) override
    {
        if (len < CSCTPPacket::kHeaderSize)
            __builtin_trap();
        volatile char sink = data[len - 1];
        (void)sink;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    CFuzzSession session;
    session.SetFrameSizeLimit(1u << (8 + bytes[0] % 12));
    if (!session.Connect())
        return 0;
    // Something in flight, for the acknowledgements to act on.
    char frame[3000] = {};
    session.SendFrameData(frame, sizeof frame);
    session.SendFrameData(frame, 1);

    std::size_t at = 1;
    while (at + 2 <= size) {
        std::size_t n = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
        at += 2;
        n = n < size - at ? n : size - at;
        std::unique_ptr<char[]> packet(new char[n ? n : 1]);
        if (n)
            std::memcpy(packet.get(), bytes + at, n);
        at += n;
        session.OnReceivedPacket(n ? packet.get() : nullptr, static_cast<int>(n));
        session.DoSendData();
        if (session.GetHeldPacketCount() > CSCTPSessionReceiver::kMaxAhead + 1)
            __builtin_trap();
        if (session.GetInFlightCount() > static_cast<int>(CSCTPSessionSender::kMaxSendWindow))
            __builtin_trap();
        if (session.GetReassemblyCapacity() > std::max<std::uint32_t>(65535, session.GetFrameSizeLimit()))
            __builtin_trap();
    }
    session.ReleaseConnections();
    return 0;
}
