/*
 * Runs one outgoing connection on the object's own thread as a chain of asynchronous steps:
 * resolve, try the addresses, talk to a proxy if one is set, report the connection, then read
 * until closed. Each step starts the next from its completion handler, so the exchange steps can
 * share m_request and m_exchange. Received bytes go through the CFrame base, which calls back into
 * OnValidate and OnReceivedFrame. Failures end in Close; Release also sees to it that the client
 * closes, then has the object deleted once its thread has stopped.
 */
#include "TcpClient.h"

#include <new>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "ProxyExchange.h"
#include "Reaper.h"

namespace kvnet::internal {
namespace {

constexpr std::size_t kReceiveSize = 65535;

// Zero stands for an endpoint that is not IPv4.
std::uint32_t V4(const boost::asio::ip::tcp::endpoint& ep)
{
    return ep.address().is_v4() ? ep.address().to_v4().to_uint() : 0;
}

}  // namespace

CTcpClient::CTcpClient(ITcpClientNotify& notify, const std::string& host, std::uint16_t port, int proxyType,
                       const std::string& proxyHost, std::uint16_t proxyPort, const std::string& user,
                       const std::string& password, const KVNetLimits& limits)
    : CFrame(limits.maxRecordLength),
      m_notify(notify),
      m_host(host),
      m_port(port),
      m_proxyType(proxyType),
      m_proxyHost(proxyHost),
      m_proxyPort(proxyPort),
      m_user(user),
      m_password(password),
      m_sendBufferBytes(limits.sendBufferBytes),
      m_io(1),
      m_socket(m_io),
      m_receive(kReceiveSize),
      m_pump(m_socket, *this, m_outstanding, [this] { Close(); })
{
}

CTcpClient::~CTcpClient() = default;

// Records the thread's id first, so that a Release from inside a notify call is recognised. run
// returns when no work is pending any more, and the last Close covers an ending that did not pass
// through it.
void CTcpClient::ThreadProcMain()
{
    m_own.Enter();
    // A Release may come before the thread gets here; then no connection is begun.
    if (!m_stopping.load())
        Begin();
    m_io.run();
    Close();
}

// With a proxy the first connection goes to the proxy, and the target host is used only later, in
// the exchange.
void CTcpClient::Begin()
{
    const bool proxied = m_proxyType == KVNET_PROXY_HTTP || m_proxyType == KVNET_PROXY_SOCKS5;
    if (!Resolve(proxied ? m_proxyHost : m_host, proxied ? m_proxyPort : m_port)) {
        Close();
        return;
    }
    // Resolving blocks, so a Release made meanwhile is noticed here.
    if (m_stopping.load())
        return;
    if (m_proxyType == KVNET_PROXY_HTTP)
        ConnectNext(0, &CTcpClient::StartHttpConnect);
    else if (m_proxyType == KVNET_PROXY_SOCKS5)
        ConnectNext(0, &CTcpClient::StartSocks5);
    else
        ConnectNext(0, &CTcpClient::OnConnected);
}

// numeric_service has the port text taken as a number, without a service lookup. All addresses
// found are kept for ConnectNext to try in order.
bool CTcpClient::Resolve(const std::string& host, std::uint16_t port)
{
    boost::asio::ip::tcp::resolver resolver(m_io);
    boost::system::error_code ec;
    auto results = resolver.resolve(host, std::to_string(port), boost::asio::ip::tcp::resolver::numeric_service, ec);
    if (ec)
        return false;
    for (const auto& entry : results)
        m_endpoints.push_back(entry.endpoint());
    return !m_endpoints.empty();
}

// Tries one address at a time: a failure moves on to index + 1, and running off the list closes
// the client. onConnected is the step that follows success and depends on the proxy type.
void CTcpClient::ConnectNext(std::size_t index, Step onConnected)
{
    if (m_closed.load())
        return;
    if (index >= m_endpoints.size()) {
        Close();
        return;
    }
    boost::system::error_code ignored;
    // A failed attempt leaves the socket open; once closed, async_connect opens it anew for the
    // next address's protocol.
    m_socket.close(ignored);
    m_socket.async_connect(m_endpoints[index], [this, index, onConnected](const boost::system::error_code& ec) {
        // Close makes a pending connect complete with an error; without this test that error would
        // start the next attempt.
        if (m_closed.load())
            return;
        if (ec)
            ConnectNext(index + 1, onConnected);
        else
            (this->*onConnected)();
    });
}

void CTcpClient::StartHttpConnect()
{
    // Kept in a member because async_write reads the bytes until its handler runs.
    m_request = BuildHttpConnectRequest(m_host, m_port, m_user, m_password);
    boost::asio::async_write(
        m_socket, boost::asio::buffer(m_request), [this](const boost::system::error_code& ec, std::size_t) {
            m_request.assign(m_request.size(), '\0');  // it may carry credentials
            if (m_closed.load())
                return;
            if (ec) {
                Close();
                return;
            }
            m_exchange.clear();
            // The head may arrive in any number of segments; read until the
            // blank line, within a bound.
            boost::asio::async_read_until(m_socket, boost::asio::dynamic_buffer(m_exchange, kMaxHttpReplyHead),
                                          "\r\n\r\n",
                                          [this](const boost::system::error_code& ec2, std::size_t headLen) {
                                              if (m_closed.load())
                                                  return;
                                              // headLen ends with the blank line, so only the head
                                              // is judged even when more was read. A head that
                                              // outgrows the bound arrives here as an error.
                                              if (ec2 || !IsHttpConnectAccepted(m_exchange.data(), headLen)) {
                                                  Close();
                                                  return;
                                              }
                                              // Bytes after the head already belong to the server's stream.
                                              m_exchange.erase(0, headLen);
                                              OnConnected();
                                          });
        });
}

// One request with a reply of known length: writes bytes, reads exactly readLen into m_exchange
// and calls next, which finds the reply there. Errors close the client, so next can rely on a full
// reply.
void CTcpClient::Exchange(std::string bytes, std::size_t readLen, Step next)
{
    m_request = std::move(bytes);
    boost::asio::async_write(m_socket, boost::asio::buffer(m_request),
                             [this, readLen, next](const boost::system::error_code& ec, std::size_t) {
                                 // Overwrites credentials that may have been sent; this has to
                                 // wait for the handler, as the write uses the buffer until then.
                                 m_request.assign(m_request.size(), '\0');
                                 if (m_closed.load())
                                     return;
                                 if (ec) {
                                     Close();
                                     return;
                                 }
                                 m_exchange.assign(readLen, '\0');
                                 boost::asio::async_read(
                                     m_socket, boost::asio::buffer(m_exchange),
                                     [this, next](const boost::system::error_code& ec2, std::size_t) {
                                         if (m_closed.load())
                                             return;
                                         if (ec2) {
                                             Close();
                                             return;
                                         }
                                         (this->*next)();
                                     });
                             });
}

void CTcpClient::StartSocks5()
{
    Exchange(BuildSocks5Greeting(!m_user.empty()), 2, &CTcpClient::Socks5Authenticate);
}

// Byte 1 is the method the proxy chose: 0 goes straight to the request, 2 sends the credentials
// first. Without a user 2 was not offered, so it closes like an unknown value.
void CTcpClient::Socks5Authenticate()
{
    const auto method = static_cast<unsigned char>(m_exchange[1]);
    if (method == 0x00) {
        Socks5Request();
    } else if (method == 0x02 && !m_user.empty()) {
        Exchange(BuildSocks5Auth(m_user, m_password), 2, &CTcpClient::Socks5AfterAuth);
    } else {
        Close();
    }
}

void CTcpClient::Socks5AfterAuth()
{
    // Any status but 0 means the credentials were refused.
    if (m_exchange[1] != '\0') {
        Close();
        return;
    }
    Socks5Request();
}

void CTcpClient::Socks5Request()
{
    // The target is resolved here and not by the proxy, since the request carries an IPv4 address.
    // The lookup blocks this thread.
    const std::uint32_t ip = GetIpAddr(m_host);
    if (!ip) {
        Close();
        return;
    }
    // The reply's length depends on its address type (byte 3); read the
    // fixed part first.
    Exchange(BuildSocks5Connect(ip, m_port), 4, &CTcpClient::Socks5ReadReplyRest);
}

// Reads the reply to its exact end, because the next byte already belongs to the server's stream.
// The address in it is read only to get past it.
void CTcpClient::Socks5ReadReplyRest()
{
    if (m_exchange[1] != '\0') {
        Close();
        return;
    }
    const auto type = static_cast<unsigned char>(m_exchange[3]);
    // Reads the remaining bytes, 6 for IPv4 or 18 for IPv6, and ends the exchange. The inner
    // handler captures only this, so it does not depend on the lambda staying alive.
    auto finish = [this](std::size_t rest) {
        m_exchange.assign(rest, '\0');
        boost::asio::async_read(m_socket, boost::asio::buffer(m_exchange),
                                [this](const boost::system::error_code& ec, std::size_t) {
                                    if (m_closed.load())
                                        return;
                                    if (ec) {
                                        Close();
                                        return;
                                    }
                                    // Emptied so that OnConnected does not take proxy bytes for
                                    // early server data.
                                    m_exchange.clear();
                                    OnConnected();
                                });
    };
    if (type != 0x03) {
        const int rest = Socks5ReplyRest(type, -1);
        if (rest < 0) {
            Close();
            return;
        }
        finish(static_cast<std::size_t>(rest));
        return;
    }
    // A name is preceded by its length, which has to be read first: a length of 11 leaves 13 bytes
    // with the port.
    m_exchange.assign(1, '\0');
    boost::asio::async_read(
        m_socket, boost::asio::buffer(m_exchange), [this, finish](const boost::system::error_code& ec, std::size_t) {
            if (m_closed.load())
                return;
            if (ec) {
                Close();
                return;
            }
            finish(static_cast<std::size_t>(Socks5ReplyRest(0x03, static_cast<unsigned char>(m_exchange[0]))));
        });
}

// Where the direct, HTTP and SOCKS5 paths meet: from here on the socket carries the server's own
// stream.
void CTcpClient::OnConnected()
{
    boost::system::error_code ec;
    // Frames go out as they are queued: with Nagle's algorithm a short frame
    // behind an unacknowledged one would wait for the peer's delayed
    // acknowledgement (40 ms and more on Linux).
    m_socket.set_option(boost::asio::ip::tcp::no_delay(true), ec);
    if (m_sendBufferBytes)
        m_socket.set_option(boost::asio::socket_base::send_buffer_size(static_cast<int>(m_sendBufferBytes)), ec);
    const auto local = m_socket.local_endpoint(ec);
    if (!ec)
        m_localIp.store(V4(local));
    const auto remote = m_socket.remote_endpoint(ec);
    if (!ec)
        m_remoteIp.store(V4(remote));
    // Set before the notify call, because SendData drops everything until then and the user may
    // send from inside that call.
    m_connected.store(true);
    if (!m_released.load())
        m_notify.OnTcpClientNotifyConnected();
    // The user may have released the client in that call, which closes it.
    if (m_closed.load())
        return;
    // Only the HTTP exchange leaves bytes here, those that came in the same read as the head. They
    // are parsed before the first read to keep the stream in order.
    if (!m_exchange.empty()) {
        std::string early;
        early.swap(m_exchange);
        if (!OnReceivedData(early.data(), static_cast<int>(early.size()))) {
            Close();
            return;
        }
        if (m_closed.load())
            return;
    }
    StartRead();
}

// Keeps one read pending. The next starts only after this one's records are delivered, so
// m_receive can be reused.
void CTcpClient::StartRead()
{
    m_socket.async_read_some(boost::asio::buffer(m_receive),
                             [this](const boost::system::error_code& ec, std::size_t n) {
                                 if (m_closed.load())
                                     return;
                                 // The peer's end of stream also arrives as an error and closes
                                 // the client.
                                 if (ec || !OnReceivedData(m_receive.data(), static_cast<int>(n))) {
                                     Close();
                                     return;
                                 }
                                 if (!m_closed.load())
                                     StartRead();
                             });
}

// The user may release the client inside the call, so m_closed is tested again afterwards; false
// stops the parser before it delivers frames still in its buffer.
bool CTcpClient::OnValidate(std::uint32_t type, const void* data, int len)
{
    if (m_released.load() || m_closed.load())
        return false;
    if (!m_notify.OnTcpClientNotifyValidate(type, data, len)) {
        Close();
        return false;
    }
    return !m_closed.load();
}

bool CTcpClient::OnReceivedFrame(const char* data, int len)
{
    // Tested for each frame, so a Release during one call holds back the next even when both came
    // in one read.
    if (m_released.load() || m_closed.load())
        return false;
    if (!m_notify.OnTcpClientNotifyReceivedFrame(data, len)) {
        Close();
        return false;
    }
    return !m_closed.load();
}

void CTcpClient::SendData(const char* data, int len, bool raw)
{
    if (!m_connected.load() || m_closed.load())
        return;
    m_pump.Send(data, len, raw);
}

void CTcpClient::Close()
{
    // The exchange lets one call through and makes later ones return, so the failure paths can all
    // call Close without knowing of each other.
    if (m_closed.exchange(true))
        return;
    m_connected.store(false);
    m_pump.Stop();
    boost::system::error_code ignored;
    // Ends the pending operations with an error, so that their handlers run and the service can
    // run out of work.
    m_socket.close(ignored);
    Flush();
    m_localIp.store(0);
    m_remoteIp.store(0);
}

void CTcpClient::Release()
{
    // Set first: m_released holds back further notify calls, and m_stopping keeps a thread that
    // has not begun from connecting.
    m_released.store(true);
    m_stopping.store(true);
    // Waiting here would make the thread wait for itself, so it only closes, and the object stays
    // alive until the reaper deletes it.
    if (m_own.IsCurrent()) {
        Close();
        DeferRelease([this] {
            m_own.WaitStartFinished();
            WaitForStop();
            delete this;
        });
        return;
    }
    // The socket is used on the client's thread, so the close is posted there. If run has already
    // returned, the handler does not execute, but ThreadProcMain closes after run itself.
    boost::asio::post(m_io, [this] { Close(); });
    m_own.WaitStartFinished();
    WaitForStop();
    delete this;
}

}  // namespace kvnet::internal

using kvnet::internal::CTcpClient;

// Returns without waiting for the connection: null means that the object or its thread could not
// be created, while a failed lookup or connect shows only later, as a closed client.
ITcpClient* CreateTcpClientEx(ITcpClientNotify& notify, const std::string& host, std::uint16_t port, int proxyType,
                              const std::string& proxyHost, std::uint16_t proxyPort, const std::string& user,
                              const std::string& password, const KVNetLimits* limits)
{
    CTcpClient* client = nullptr;
    try {
        client = new CTcpClient(notify, host, port, proxyType, proxyHost, proxyPort, user, password,
                                limits ? *limits : KVNetLimits{});
    } catch (const std::exception&) {
        return nullptr;
    }
    if (!client->StartThread()) {
        // Deleted directly, as Release would wait for a StartFinished that has not been called.
        delete client;
        return nullptr;
    }
    // Must stay the last access to the object here: a Release already made from a notify call
    // waits for it before deleting.
    client->StartFinished();
    return client;
}

ITcpClient* CreateTcpClient(ITcpClientNotify& notify, const std::string& host, std::uint16_t port, int proxyType,
                            const std::string& proxyHost, std::uint16_t proxyPort, const std::string& user,
                            const std::string& password)
{
    return CreateTcpClientEx(notify, host, port, proxyType, proxyHost, proxyPort, user, password, nullptr);
}
