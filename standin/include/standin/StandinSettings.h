#pragma once
// Settings of the stand-in servers. Every value has a default that the local
// run uses as it stands; a settings file (section [Standin]) overrides any of
// them.
#include <cstdint>
#include <string>

struct CStandinSettings {
    // Where both servers listen. Only loopback addresses are accepted: the
    // stand-in is a test peer, not a service.
    std::string listenAddress = "127.0.0.1";
    // 0 asks the system for a free port (tests do so).
    std::uint16_t nodePort = 26500;
    std::uint16_t commandPort = 26501;
    // The stand-in weather page on the listen address (0: none), and
    // whether its pages go gzip-encoded (0 or 1).
    std::uint16_t weatherPort = 0;
    std::uint32_t weatherGzip = 0;
    // A second media relay on another loopback address (say 127.0.0.2),
    // named in a second "MCU_ITEM"; empty for none. The first relay listens
    // on listenAddress. Each signed-in session gets an endpoint of its own
    // on each relay.
    std::string secondRelayAddress;
    // How often a relay tells a sender to send or not (and keeps desktop and
    // file senders alive), and how long a silent leg of a relay lives.
    std::uint32_t relayEnableRepeatMs = 5000;
    std::uint32_t relaySilenceMs = 180000;
    // The pace of the relays' bandwidth tests in bits per second, either
    // direction (0: as fast as the connection goes).
    std::uint32_t relayBandwidthPaceBps = 0;

    // The command server's version text in its handshake answer. The client
    // compares it exactly with the text it derives from its version.xml
    // (the "version" element with "Ver" moved to the end).
    std::string versionText = "1.0.0Ver";

    // The state database, created on first start. ":memory:" keeps it in
    // memory (tests).
    std::string databasePath = "standin.db";
    // The organisation loaded into an empty database; empty means the demo
    // organisation built into the program.
    std::string seedPath;

    // The client's ANSI code page as an iconv name: the seed's UTF-8 texts are
    // converted to it, since packets carry narrow text in that code page.
    std::string wireCharset = "GBK";

    // PBKDF2-HMAC-SHA256 iterations for new password hashes. Each account
    // keeps the cost it was hashed with, so changing this never locks anyone
    // out.
    std::uint32_t hashIterations = 100000;

    // A received frame longer than this closes the connection instead of
    // being buffered: the same cap as the suite's socket libraries.
    std::uint32_t maxFrameLength = 64u * 1024u * 1024u;
    // The cap before login (and on the node server, where nobody logs in): a
    // login or registration packet is well under 1 KiB.
    std::uint32_t preLoginFrameLength = 64u * 1024u;
    // What the unfinished frames of all connections together may hold; over
    // it, the newest connection holding one is closed.
    std::uint64_t intakeBudgetBytes = 256ull * 1024u * 1024u;
    // A connection whose unsent answers reach the pause bound is no longer
    // read until they are down to half of it; one whose answers reach the
    // close bound, or stay over the pause bound for the stall time, is
    // closed. A packet to a peer so full closes the peer, not the sender.
    std::uint64_t writeQueuePauseBytes = 2u * 1024u * 1024u;
    std::uint64_t writeQueueCloseBytes = 8u * 1024u * 1024u;
    std::uint32_t writeStallMs = 30000;
    // A connection that has not finished its handshake after this long is
    // closed (the client gives up on its side after the same time).
    std::uint32_t handshakeTimeoutMs = 60000;
    // A connection that finished its handshake but has not logged in after
    // this long is closed.
    std::uint32_t loginTimeoutMs = 30000;
    // A signed-in connection that sent nothing for this long is closed; 0
    // never closes one. The protocol has no heartbeat: a user who only
    // reads sends nothing for hours.
    std::uint32_t idleTimeoutMs = 0;
    // Pictures are kept in the database; larger uploads are refused.
    std::uint32_t maxPictureBytes = 1024u * 1024u;
    // Messages kept for one off-line receiver; further ones are refused
    // (logged once), so that one sender cannot fill the database.
    std::uint32_t maxLeaveWords = 1000;
    // Offline messages kept per receiver, in bytes of their text.
    std::uint32_t leaveWordQuotaBytes = 1024u * 1024u;
    // Offline files (the file server's office cabinet) are kept in the
    // database; a larger upload is refused with "UPLOAD_REQ" at once.
    std::uint32_t maxOfflineFileBytes = 64u * 1024u * 1024u;
    // Uploads one connection may have under way at the same time.
    std::uint32_t maxOfflineUploads = 4;
    // Files and folders one user may have in the shared-file directory, and
    // the hits one search answers with.
    std::uint32_t maxSharesPerUser = 100000;
    std::uint32_t maxSearchHits = 500;

    // Password hashes are computed on these many threads, off the I/O
    // thread, so that a slow hash never holds up other clients.
    std::uint32_t hashWorkers = 2;
    // Failed logins an account may have from one address, and an address in
    // all, before each further attempt from there waits: loginDelayMs after
    // the first one over, doubling up to loginDelayMaxMs. A successful login
    // clears the count. Attempts from other addresses are not held back.
    std::uint32_t loginFailuresPerAccount = 5;
    std::uint32_t loginFailuresPerAddress = 50;
    std::uint32_t loginDelayMs = 1000;
    std::uint32_t loginDelayMaxMs = 15000;
    // Registrations an address may make in an hour; 0 switches the limit off.
    std::uint32_t registrationsPerAddress = 20;

    // Reads [Standin] of an INI file over the defaults. False with a message
    // for a missing file, an unknown key, a value out of range or an address
    // that is not loopback.
    bool Load(const std::string& path, std::string& error);
    // The checks that Load makes, for settings built in code.
    bool Validate(std::string& error) const;
};

// True for 127.0.0.0/8 in dotted form.
bool IsLoopbackAddress(const std::string& dotted);
