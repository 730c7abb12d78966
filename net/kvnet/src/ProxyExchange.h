#pragma once
// The bytes of the two proxy exchanges a TCP client can make before its own
// stream starts: HTTP CONNECT (with Basic authorisation) and SOCKS5 (with the
// user name and password method).
#include <cstddef>
#include <cstdint>
#include <string>

namespace kvnet::internal {

std::string Base64Encode(const std::string& bytes);

// "CONNECT host:port HTTP/1.1", the authorisation line only when a user is
// given, then the blank line.
std::string BuildHttpConnectRequest(const std::string& host, std::uint16_t port, const std::string& user,
                                    const std::string& password);
// The proxy's reply head (up to and including the blank line): accepted only
// for a version token beginning with "HTTP/" followed by status 200.
bool IsHttpConnectAccepted(const char* head, std::size_t len);
// A reply head longer than this is refused: a proxy that never ends its head
// must not make us buffer without bound.
constexpr std::size_t kMaxHttpReplyHead = 16 * 1024;

// Greeting: method 00 only, or 00 and 02 when a user is given.
std::string BuildSocks5Greeting(bool withUser);
// 01, ULEN, user, PLEN, password; each at most 255 bytes.
std::string BuildSocks5Auth(const std::string& user, const std::string& password);
// CONNECT to an IPv4 address (host order) and port.
std::string BuildSocks5Connect(std::uint32_t ip, std::uint16_t port);
// Given the first four bytes of a CONNECT reply, the number of bytes that
// still follow when their count is known from them; for a domain-name address
// (type 03) the count needs the fifth byte: pass it as nameLen, else -1.
// Returns -1 for an unknown address type.
int Socks5ReplyRest(unsigned char addressType, int nameLen);

}  // namespace kvnet::internal
