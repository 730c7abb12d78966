#pragma once
// Knobs with which tests make the stand-in behave like a server at fault or
// in an unusual mood. The defaults are a well-behaved server.
#include <cstdint>
#include <set>
#include <string>
#include <utility>

enum class WriteMode {
    // One write per frame.
    Frames,
    // Every frame that one request produced goes out in a single write.
    Burst,
    // Every frame is written splitChunk bytes at a time, one write each.
    Split,
};

struct CServerScript {
    // "LOGIN" before "LOCAL_USER_INFO" (the usual order is the other way
    // round: the client knows its own id before it hears the answer).
    bool loginBeforeUserInfo = false;
    // The command server accepts the connection but never answers the
    // handshake.
    bool answerHandshake = true;
    // The command server's version text for new connections; empty keeps
    // the setting.
    std::string versionOverride;
    // Answer the handshake with this type instead of the one asked for;
    // -1 keeps the asked one.
    std::int64_t handshakeTypeOverride = -1;
    WriteMode writeMode = WriteMode::Frames;
    std::uint32_t splitChunk = 1;
    // Hold each request's answers this long before writing them.
    std::uint32_t delayMs = 0;
    // Write each request's answers in reverse order.
    bool reverseAnswers = false;
    // Pairs of users between whom the peer-to-peer link set-up ("USER_DATA"
    // with "subcmd" 13) is not passed on, either way, so that their media
    // must take the relay.
    std::set<std::pair<std::uint32_t, std::uint32_t>> withheldPeerLinks;

    bool WithholdsPeerLink(std::uint32_t a, std::uint32_t b) const
    {
        return withheldPeerLinks.count({a, b}) != 0 || withheldPeerLinks.count({b, a}) != 0;
    }
};
