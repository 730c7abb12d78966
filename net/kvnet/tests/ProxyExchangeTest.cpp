// The bytes of the proxy exchanges, as the proxies read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProxyExchange.h"

using namespace kvnet::internal;

namespace {

TEST(ProxyExchangeTest, Base64OfTheStandardVectors)
{
    // The inputs cover each remainder of the length by three: "f" is padded with two signs, "fo"
    // with one and "foo" with none. The last case has bytes above 0x7F and a zero byte, so its
    // length is passed explicitly. Its sextets 63, 63, 56 and 0 give "//4A".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"user:pass", "dXNlcjpwYXNz"},
        {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Base64Encode(in), out) << in;
}

TEST(ProxyExchangeTest, HttpConnectRequestCarriesAuthorisationOnlyWithAUser)
{
    // A password without a user is dropped, and no authorisation line is written.
    EXPECT_EQ(BuildHttpConnectRequest("127.0.0.1", 8080, "", "ignored"), "CONNECT 127.0.0.1:8080 HTTP/1.1\r\n\r\n");
    EXPECT_EQ(BuildHttpConnectRequest("media.example", 443, "user", "pass"),
              "CONNECT media.example:443 HTTP/1.1\r\n"
              "Proxy-authorization: Basic dXNlcjpwYXNz\r\n\r\n");
}

TEST(ProxyExchangeTest, OnlyAnHttpVersionWithStatus200IsAccepted)
{
    // The status has to be exactly 200, so 2000 fails although it begins with the same digits.
    // Extra blanks are tolerated and the reason text may be missing, but the protocol name is
    // case-sensitive.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", true},
        {"HTTP/1.0 200\r\n\r\n", true},
        {"  HTTP/1.1   200 OK\r\nVia: x\r\n\r\n", true},
        {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", false},
        {"HTTP/1.1 401 Unauthorized\r\n\r\n", false},
        {"HTTP/1.1 2000 OK\r\n\r\n", false},
        {"HTTP/1.1 201 Created\r\n\r\n", false},
        {"FTP/1.0 200 OK\r\n\r\n", false},
        {"http/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1\r\n\r\n", false},
        {"HTTP/1.1 OK 200\r\n\r\n", false},
        {"\r\n\r\n", false},
    };
    for (const auto& [head, accepted] : cases)
        EXPECT_EQ(IsHttpConnectAccepted(head.data(), head.size()), accepted) << head;
}

TEST(ProxyExchangeTest, Socks5Messages)
{
    EXPECT_EQ(BuildSocks5Greeting(false), std::string("\x05\x01\x00", 3));
    EXPECT_EQ(BuildSocks5Greeting(true), std::string("\x05\x02\x00\x02", 4));
    // The literal is split after \x03 because 'b' is a hex digit and would extend the escape.
    EXPECT_EQ(BuildSocks5Auth("bob", "secret"), std::string("\x01\x03"
                                                            "bob"
                                                            "\x06"
                                                            "secret"));
    // Each length is a single byte, so both strings are cut to 255. The password length is at
    // index 257, after the version, the user length and 255 user bytes.
    const std::string longAuth = BuildSocks5Auth(std::string(300, 'u'), std::string(256, 'p'));
    ASSERT_EQ(longAuth.size(), 1u + 1 + 255 + 1 + 255);
    EXPECT_EQ(static_cast<unsigned char>(longAuth[1]), 255);
    EXPECT_EQ(static_cast<unsigned char>(longAuth[257]), 255);
    EXPECT_EQ(BuildSocks5Connect(0x7F000001u, 0x1F90), std::string("\x05\x01\x00\x01\x7F\x00\x00\x01\x1F\x90", 10));
}

TEST(ProxyExchangeTest, Socks5ReplyLengthFollowsTheAddressType)
{
    // The result counts the bytes still to read: 4 + 2 for an IPv4 address and port, 16 + 2 for
    // IPv6, and 11 + 2 for a name of 11 bytes. A name whose length is not known yet, or an unknown
    // type, gives -1.
    EXPECT_EQ(Socks5ReplyRest(0x01, -1), 6);
    EXPECT_EQ(Socks5ReplyRest(0x04, -1), 18);
    EXPECT_EQ(Socks5ReplyRest(0x03, 11), 13);
    EXPECT_EQ(Socks5ReplyRest(0x03, -1), -1);
    EXPECT_EQ(Socks5ReplyRest(0x02, -1), -1);
}

}  // namespace
