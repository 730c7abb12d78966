#pragma once
// What the tests read back of "KVCfg.ini".
#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "yt/KVYT.h"

namespace yttest {

// Type, port, address and speed indexes of a camera, as stored.
inline std::array<int, 4> StoredSettings(int index)
{
    // A value no read leaves behind, so that an unwritten output shows.
    std::array<int, 4> v{-7, -7, -7, -7};
    ReadVideoControlSetting(index, v[0], v[1], v[2], v[3]);
    return v;
}

inline std::string FileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace yttest
