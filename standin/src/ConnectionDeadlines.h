#pragma once
// The time limits of a connection of a stand-in server, so that a client that
// connects and then does nothing, or stops reading, gives its descriptor and
// memory back. Times are on the base clock (milliseconds), so that tests
// drive them; a limit of 0 is none.
#include <cstdint>

class CFrameConnection;

struct CConnectionDeadlines {
    // From the accept to the end of the handshake.
    std::uint32_t handshakeMs = 60000;
    // From the handshake answer to a successful login (node connections
    // never log in: they are done well within it).
    std::uint32_t loginMs = 30000;
    // Silence of a signed-in connection.
    std::uint32_t idleMs = 0;
    // How long the reading may stay stopped by unread answers.
    std::uint32_t writeStallMs = 30000;

    // Why the connection is to be closed at now, or null while it is within
    // its limits.
    const char* Expired(const CFrameConnection& connection, bool signedIn, std::uint32_t now) const;
};
