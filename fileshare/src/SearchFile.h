#pragma once
// One file of another user as the server lists it (a search hit, a file of a
// browsed folder, a source's file). Everything in it came from the wire.
//
// Threads: built on the user-interface thread, then read-only.
#include <cstdint>
#include <string>

#include "base/CmdPacket.h"

class CSearchFile {
public:
    CSearchFile() = default;
    // From "filehash", "userid", "filename", "filesize", "source",
    // "filetype" and "filedir".
    explicit CSearchFile(const CCmdPacket& packet);

    // Whether a download can be made of it: the hash is a content hash and
    // the size is above 0 (a file of 0 bytes would have the gap (0, -1)).
    bool IsUsable() const;

    std::string hash;
    std::uint32_t userId = 0;
    std::wstring name;
    std::uint32_t size = 0;
    std::uint32_t sources = 0;
    std::wstring typeClass;
    std::wstring extension;
    std::wstring folder;
};
