#include "standin/StandinSettings.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <strings.h>
#include <type_traits>

#include "IniText.h"

bool IsLoopbackAddress(const std::string& dotted)
{
    in_addr addr{};
    if (inet_pton(AF_INET, dotted.c_str(), &addr) != 1)
        return false;
    return (ntohl(addr.s_addr) >> 24) == 127;
}

namespace {

bool ParseNumber(const std::string& text, std::uint64_t max, std::uint64_t& out)
{
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v > max)
        return false;
    out = v;
    return true;
}

}  // namespace

bool CStandinSettings::Load(const std::string& path, std::string& error)
{
    CIniText ini;
    if (!ini.Load(path, error))
        return false;
    const CIniSection* section = ini.Find("Standin");
    if (section == nullptr)
        return Validate(error);
    for (const auto& entry : section->entries) {
        const std::string& key = entry.first;
        const std::string& value = entry.second;
        auto number = [&](std::uint64_t max, auto& field) {
            std::uint64_t v = 0;
            if (!ParseNumber(value, max, v)) {
                error = path + ": " + key + " = " + value + " is not a number from 0 to " + std::to_string(max);
                return false;
            }
            field = static_cast<std::remove_reference_t<decltype(field)>>(v);
            return true;
        };
        const char* k = key.c_str();
        bool ok = true;
        if (strcasecmp(k, "ListenAddress") == 0)
            listenAddress = value;
        else if (strcasecmp(k, "NodePort") == 0)
            ok = number(65535, nodePort);
        else if (strcasecmp(k, "CommandPort") == 0)
            ok = number(65535, commandPort);
        else if (strcasecmp(k, "McuPort") == 0)
            ok = number(65535, mcuPort);
        else if (strcasecmp(k, "Version") == 0)
            versionText = value;
        else if (strcasecmp(k, "Database") == 0)
            databasePath = value;
        else if (strcasecmp(k, "Seed") == 0)
            seedPath = value;
        else if (strcasecmp(k, "WireCharset") == 0)
            wireCharset = value;
        else if (strcasecmp(k, "HashIterations") == 0)
            ok = number(100000000, hashIterations);
        else if (strcasecmp(k, "MaxFrameLength") == 0)
            ok = number(0xFFFFFFFBull, maxFrameLength);
        else if (strcasecmp(k, "HandshakeTimeoutMs") == 0)
            ok = number(0xFFFFFFFFull, handshakeTimeoutMs);
        else if (strcasecmp(k, "MaxPictureBytes") == 0)
            ok = number(0xFFFFFFFFull, maxPictureBytes);
        else if (strcasecmp(k, "MaxLeaveWords") == 0)
            ok = number(0xFFFFFFFFull, maxLeaveWords);
        else {
            error = path + ": unknown setting " + key;
            return false;
        }
        if (!ok)
            return false;
    }
    return Validate(error);
}

bool CStandinSettings::Validate(std::string& error) const
{
    if (!IsLoopbackAddress(listenAddress)) {
        error = "ListenAddress " + listenAddress + " is not a loopback address";
        return false;
    }
    if (hashIterations == 0) {
        error = "HashIterations must be at least 1";
        return false;
    }
    if (maxFrameLength == 0) {
        error = "MaxFrameLength must be at least 1";
        return false;
    }
    if (versionText.find('\0') != std::string::npos) {
        error = "Version holds a NUL";
        return false;
    }
    return true;
}
