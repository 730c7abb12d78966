#pragma once
// Reads one handshake header and its data, [type u32 BE][n u32 BE][n bytes],
// never taking a byte beyond it: what follows on the socket belongs to
// whoever takes the connection over.
#include <cstdint>
#include <vector>

#include "snet/KVLibSNetExport.h"

class CHandshakeReader {
public:
    // The largest data length a receiver accepts.
    static constexpr std::uint32_t kMaxData = 7999999;

    enum class State { Header, Data, Done, Bad };

    // How many bytes the next read may take (0 once done or bad).
    int Wanted() const;
    // Takes up to Wanted() bytes; anything beyond is ignored.
    State Take(const char* p, int n);
    // > 0 bytes taken, 0 when nothing was waiting, < 0 when the socket
    // failed or the peer closed it. Never blocks, whatever the socket's mode.
    int ReadFrom(SOCKET s);

    State GetState() const { return m_state; }
    bool HasHeader() const { return m_headerGot == 8; }
    std::uint32_t Type() const { return m_type; }
    std::uint32_t Length() const { return m_length; }
    // Null when the length is 0.
    char* Data() { return m_length == 0 ? nullptr : m_data.data(); }

private:
    State m_state = State::Header;
    unsigned char m_header[8] = {};
    int m_headerGot = 0;
    std::uint32_t m_type = 0;
    std::uint32_t m_length = 0;
    std::vector<char> m_data;
};
