#pragma once
// The relay getters of the session windows and of the file-sharing library
// carry the same names with the rings crossed: a session window's "Recv"
// getters read the server client's second relay ring and its "Send" getters
// the first, while the sharing library's "Recv" getters (its sharer's relay
// sender) read the first ring and its "Send" getters the second. A class
// that serves both cannot give one name two bodies, so each interface's
// getters are answered here and handed on as a ring number: 1 the first
// ring (IKVMTC2S::GetFirstMCU), 2 the second (IKVMTC2S::GetFirstMCU2).
//
// Threads: whatever the caller's; the implementation says.
#include <cstdint>

#include "interfaces/IDlgMsg.h"
#include "interfaces/IFileShare.h"

class CRelayRingReader {
public:
    // The current relay of the ring, or the one after index (wrapping): its
    // index, -1 on an empty ring.
    virtual int FirstRelayOfRing(int ring, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                 std::uint16_t& port) = 0;
    virtual int NextRelayOfRing(int ring, int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2,
                                std::uint16_t& port) = 0;

protected:
    ~CRelayRingReader() = default;
};

// Answers Interface's four relay getters from the rings named: the "Recv"
// pair from RecvRing, the "Send" pair from SendRing.
template <class Interface, int RecvRing, int SendRing>
class CNotifyRelayRings : public Interface, public virtual CRelayRingReader {
public:
    int GetFirstRecvMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) final
    {
        return FirstRelayOfRing(RecvRing, ip0, ip1, ip2, port);
    }
    int GetNextRecvMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) final
    {
        return NextRelayOfRing(RecvRing, index, ip0, ip1, ip2, port);
    }
    int GetFirstSendMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) final
    {
        return FirstRelayOfRing(SendRing, ip0, ip1, ip2, port);
    }
    int GetNextSendMCU(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) final
    {
        return NextRelayOfRing(SendRing, index, ip0, ip1, ip2, port);
    }

protected:
    ~CNotifyRelayRings() = default;
};

using CDlgMsgNotifyRings = CNotifyRelayRings<IDlgMsgNotify, 2, 1>;
using CFileShareNotifyRings = CNotifyRelayRings<IFileShareNotify, 1, 2>;
