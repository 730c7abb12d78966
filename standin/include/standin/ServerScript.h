#pragma once
// Knobs with which tests make the stand-in behave like a server at fault or
// in an unusual mood. The defaults are a well-behaved server.
#include <cstdint>
#include <string>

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
};
