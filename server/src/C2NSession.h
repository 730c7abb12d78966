#pragma once
// The node hop: a connection to the node server with handshake type 100 that
// asks which command server to use ("VUD_C2N" "CONNECT") and hands the
// answer's address to its owner.
//
// Threads: Connect, IsFailed and Release on the owner's thread; the
// connection's events, and so OnC2NAnswer, on the select-loop thread.
#include <cstdint>
#include <string>

#include "ClientTCPNotify.h"

class CC2NSessionNotify {
public:
    virtual void OnC2NAnswer(const std::string& ip, std::uint16_t port) = 0;

protected:
    ~CC2NSessionNotify() = default;
};

class CC2NSession : public CClientTCPNotify {
public:
    static constexpr std::uint32_t kHandshakeType = 100;

    CC2NSession(CC2NSessionNotify& owner, ClientTCPFactory factory);
    CC2NSession(const CC2NSession&) = delete;
    CC2NSession& operator=(const CC2NSession&) = delete;

    bool OnHandshakeData(const char* data, int len) override;
    void OnConnected() override;
    void OnReceived(const char* data, int len) override;
    virtual ~CC2NSession();

    bool Connect(const std::string& host, std::uint16_t port, int proxyType, const char* proxyHost,
                 std::uint16_t proxyPort, const char* proxyUser, const char* proxyPassword);
    bool IsFailed();
    // Releases the connection, then deletes the session.
    void Release();

private:
    CC2NSessionNotify& m_owner;
    ClientTCPFactory m_factory;
    IClientTCP* m_client = nullptr;
};
