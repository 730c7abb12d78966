#pragma once
// Whiteboard command blocks as the tests write them: little-endian 32-bit
// values, then [command][object id][page][payload].
#include <cstdint>
#include <string>

#include "interfaces/WBBlock.h"

inline std::string Le(std::uint32_t v)
{
    std::string s(4, '\0');
    wbrecord::PutLe32(&s[0], v);
    return s;
}

inline std::string Block(std::uint32_t command, std::uint32_t id, std::uint32_t page, const std::string& payload = {})
{
    return wbrecord::WriteBlock(command, id, page, payload.data(), payload.size());
}
