/*
 * Checks a connection's recorded times against the limits and returns the first reason to close
 * that applies.
 */
#include "ConnectionDeadlines.h"

#include "FrameConnection.h"

namespace {

// The base clock wraps after 49 days: differences stay right across it.
bool Over(std::uint32_t now, std::uint32_t since, std::uint32_t limitMs)
{
    // A limit of 30000 lets a difference of exactly 30000 pass and is over at 30001.
    return limitMs != 0 && now - since > limitMs;
}

}  // namespace

const char* CConnectionDeadlines::Expired(const CFrameConnection& c, bool signedIn, std::uint32_t now) const
{
    // Until the handshake is done, no other limit is looked at.
    if (!c.HandshakeDone())
        return Over(now, c.AcceptedAt(), handshakeMs) ? "no handshake in time" : nullptr;
    if (!signedIn && c.HandshakeAnswered() && Over(now, c.AnsweredAt(), loginMs))
        return "no login in time";
    if (signedIn && Over(now, c.LastReadAt(), idleMs))
        return "silent too long";
    if (c.IsWritePaused() && Over(now, c.WritePausedAt(), writeStallMs))
        return "answers not read in time";
    return nullptr;
}
