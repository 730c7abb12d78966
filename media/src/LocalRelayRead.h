#pragma once
// How the local relay's parts read what reaches them from outside: the
// codec's verdict, then the relay's own rules (no sender talks to a local
// relay, and a receiver connects to one without source relay fields). Every
// refusal is counted under its cause.
#include <cstdint>

#include "media/McuDatagram.h"
#include "media/McuTcpValidate.h"

// body is the datagram without its media-type byte.
bool ReadForLocalRelay(std::uint8_t type, const char* body, int len, McuDatagram& out);
// A TCP first frame that the part for connection type `accepted` may take:
// that type with exactly the 4 bytes of a channel id.
bool ReadTcpForLocalRelay(std::uint32_t accepted, std::uint32_t type, const void* data, int len,
                          McuTcpValidate& out);
