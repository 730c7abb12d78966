/*
 * Builds the request bytes of both proxy exchanges and judges the replies, without any I/O. The
 * functions keep no state, so the order of the steps lies with the client that calls them.
 */
#include "ProxyExchange.h"

#include <cstring>
#include <sstream>

namespace kvnet::internal {

std::string Base64Encode(const std::string& bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes yields four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Testing i + 2 avoids size - 2, which would wrap for inputs shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left gives two characters and two pad signs, two bytes give three and one: "M"
    // becomes "TQ==".
    if (rest) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2)
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string BuildHttpConnectRequest(const std::string& host, std::uint16_t port, const std::string& user,
                                    const std::string& password)
{
    std::string request = "CONNECT " + host + ":" + std::to_string(port) + " HTTP/1.1\r\n";
    if (!user.empty())
        request += "Proxy-authorization: Basic " + Base64Encode(user + ":" + password) + "\r\n";
    request += "\r\n";
    return request;
}

bool IsHttpConnectAccepted(const char* head, std::size_t len)
{
    // Extraction splits at whitespace, so "HTTP/1.1 200 OK" yields the version token and 200; a
    // head without a number in second place is refused.
    std::istringstream in(std::string(head, len));
    std::string version;
    long status = 0;
    if (!(in >> version >> status))
        return false;
    return version.compare(0, 5, "HTTP/") == 0 && status == 200;
}

std::string BuildSocks5Greeting(bool withUser)
{
    // The explicit lengths keep the zero bytes, at which a plain literal would end.
    return withUser ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
}

std::string BuildSocks5Auth(const std::string& user, const std::string& password)
{
    // Each length field is a single byte, so longer values are cut to what it can state.
    const std::string u = user.substr(0, 255);
    const std::string p = password.substr(0, 255);
    std::string out;
    out += '\x01';
    out += static_cast<char>(u.size());
    out += u;
    out += static_cast<char>(p.size());
    out += p;
    return out;
}

// Address and port are written high byte first: port 1080 becomes 04 38.
std::string BuildSocks5Connect(std::uint32_t ip, std::uint16_t port)
{
    std::string out("\x05\x01\x00\x01", 4);
    out += static_cast<char>(ip >> 24);
    out += static_cast<char>(ip >> 16);
    out += static_cast<char>(ip >> 8);
    out += static_cast<char>(ip);
    out += static_cast<char>(port >> 8);
    out += static_cast<char>(port);
    return out;
}

int Socks5ReplyRest(unsigned char addressType, int nameLen)
{
    // The count is the address plus two port bytes. For a name the length byte is taken as already
    // read: nameLen 11 gives 13.
    switch (addressType) {
    case 0x01:
        return 4 + 2;
    case 0x04:
        return 16 + 2;
    case 0x03:
        return nameLen < 0 ? -1 : nameLen + 2;
    default:
        return -1;
    }
}

}  // namespace kvnet::internal
