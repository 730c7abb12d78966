// Command packets arrive from the servers and, relayed, from other clients:
// any bytes at all must parse without fault, and what parses must serialise
// back to the same packet.
#include "base/CmdPacket.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto len = static_cast<std::uint32_t>(size);
    // An exact-size copy, so that a read past the end is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);

    CCmdPacket p(bytes.get(), len);
    const std::string text = p.GetString();
    p.GetVud();
    p.GetCmd();
    p.GetFromUID();
    p.GetToUID();
    p.GetAttribBL("vud");
    p.GetAttribUS("cmd");

    char* wire = nullptr;
    const std::uint32_t wireLen = p.GetData(&wire);
    std::unique_ptr<char[]> owned(wire);
    if (!wire || wireLen < 5)
        __builtin_trap();
    CCmdPacket q(wire, wireLen);
    if (q.GetString() != text)
        __builtin_trap();
    std::uint32_t pl = 0, ql = 0;
    const char* pd = p.GetAttribDT(pl);
    const char* qd = q.GetAttribDT(ql);
    if (pl != ql || (pl && std::memcmp(pd, qd, pl) != 0))
        __builtin_trap();

    // The text form alone, as a relayed text would come.
    CCmdPacket t;
    t.SetString(std::string(reinterpret_cast<const char*>(data), size));
    CCmdPacket u;
    u.SetString(t.GetString());
    if (u.GetString() != t.GetString())
        __builtin_trap();
    return 0;
}
