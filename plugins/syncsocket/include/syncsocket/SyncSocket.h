#pragma once
// One TCP connection of a worker thread, with plain calls that each wait at
// most a given number of seconds for the socket (one poll per slice), so that
// a silent peer ends a wait instead of holding the thread.
//
// The weather fetch and the bandwidth test differ only in what ReceiveAll
// does when a slice passes with nothing: the fetch gives up (a silent web
// server ends the fetch), the test waits again (its peer may pause; it is
// stopped from outside instead).
//
// Threads: one worker uses the object; the only call from another thread is
// Stop, which ends the worker's waits at once. The descriptor is closed by
// the owner (Close) only after the worker has ended, so that no wait ever
// runs on a number the system has handed out again.
#include <atomic>
#include <cstdint>

struct sockaddr_in;

enum class ESliceTimeout {
    Fail,       // ReceiveAll gives -1 at the first empty slice
    WaitAgain,  // ReceiveAll waits again for the same bytes
};

class CSyncSocket {
public:
    explicit CSyncSocket(ESliceTimeout policy);
    // Closes a socket the owner left open.
    virtual ~CSyncSocket();
    CSyncSocket(const CSyncSocket&) = delete;
    CSyncSocket& operator=(const CSyncSocket&) = delete;

    // type 1: a TCP socket (the only kind used). False, with the held socket
    // kept, when one is held already.
    bool Create(int type);
    // False when no socket was held. Owner's thread, after the worker ended.
    bool Close();
    bool IsOpen() const { return m_socket.load() != -1; }
    // Connects within one slice of `seconds`; false when no socket is held,
    // the connect fails, the slice passes or Stop was called.
    bool Connect(const sockaddr_in& address, int seconds);

    // -1: no socket, an error, a stop (or for Receive the peer's close);
    // 0: the slice passed; otherwise the bytes moved.
    int Send(const char* data, int len, int seconds);
    int Receive(char* buf, int size, int seconds);
    // len, or -1. A slice that passes makes SendAll wait again; for
    // ReceiveAll the policy decides.
    int SendAll(const char* data, int len, int seconds);
    int ReceiveAll(char* buf, int len, int seconds);

    // Bytes sent that the peer has not acknowledged yet (0 without a
    // socket): what of the bytes Send accepted has not crossed the link.
    std::uint64_t Unacknowledged() const;

    // Any thread: shuts the connection down and wakes every wait, this one
    // and all later ones, which then give -1. The descriptor stays held.
    void Stop();
    bool Stopped() const { return m_stopped.load(); }

    // The IPv4 address in host byte order, from the dotted form or the first
    // address the name resolves to; 0 when there is none.
    static std::uint32_t Resolve(const char* name);

private:
    enum class EWait { Ready, Slice, Fail };
    EWait Wait(short events, int seconds);

    const ESliceTimeout m_policy;
    std::atomic<int> m_socket{-1};
    int m_wake = -1;  // an eventfd Stop writes: every poll watches it too
    std::atomic<bool> m_stopped{false};
};
