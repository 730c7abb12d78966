// The stream player's calls over a table of ports.
#include "capturecard/CardPlayer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "PlayPort.h"
#include "capturecard/CardTesting.h"

namespace {

// The card's stream file header begins with these four bytes.
constexpr std::uint8_t kStreamMagic[4] = {0x34, 0x48, 0x4B, 0x48};
constexpr std::uint32_t kMinBuffer = 4096;
constexpr std::uint32_t kMaxBuffer = 64 * 1024 * 1024;

// Guards the table's slots only; each port has a lock of its own.
std::mutex g_lock;
std::array<std::shared_ptr<CPlayPort>, kPlayPortsMax> g_ports;

bool InRange(std::int32_t port)
{
    return port >= 0 && port < kPlayPortsMax;
}

// Gives a share of the port, so it outlives the call that uses it even if another thread closes
// the port meanwhile. Null for a number out of range or a port that is not open.
std::shared_ptr<CPlayPort> Find(std::int32_t port)
{
    if (!InRange(port))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    return g_ports[static_cast<std::size_t>(port)];
}

}  // namespace

bool Hik_PlayM4_OpenStream(std::int32_t port, const std::uint8_t* header, std::uint32_t headerSize,
                           std::uint32_t bufferSize)
{
    if (!InRange(port) || !header || headerSize < sizeof kStreamMagic ||
        !std::equal(kStreamMagic, kStreamMagic + 4, header) || bufferSize < kMinBuffer || bufferSize > kMaxBuffer)
        return false;
    std::lock_guard<std::mutex> lock(g_lock);
    auto& slot = g_ports[static_cast<std::size_t>(port)];
    // A port in use is refused and keeps its stream; it has to be closed before it can be opened
    // again.
    if (slot)
        return false;
    auto opened = std::make_shared<CPlayPort>(port, bufferSize);
    // A port whose decoder could not be set up never reaches the table, so the slot stays free for
    // another try.
    if (!opened->IsOpen())
        return false;
    slot = std::move(opened);
    return true;
}

bool Hik_PlayM4_CloseStream(std::int32_t port)
{
    if (!InRange(port))
        return false;
    std::shared_ptr<CPlayPort> closed;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        auto& slot = g_ports[static_cast<std::size_t>(port)];
        // A close from inside the port's decode callback is refused before the slot is touched:
        // Stop cannot join the thread it runs on.
        if (!slot || slot->OnOwnThread())
            return false;
        // Taken out under the lock but stopped after it is released. Stop waits for the port's
        // thread, and a callback on that thread may itself call in here and need g_lock.
        closed = std::move(slot);
    }
    return closed->Stop();
}

bool Hik_PlayM4_SetDecCallBack(std::int32_t port, PlayDecodeCallback callback)
{
    const auto p = Find(port);
    if (p)
        p->SetCallback(callback);
    return p != nullptr;
}

bool Hik_PlayM4_SetStreamOpenMode(std::int32_t port, std::int32_t mode)
{
    const auto p = Find(port);
    if (!p || (mode != 0 && mode != 1))
        return false;
    p->SetMode(mode);
    return true;
}

bool Hik_PlayM4_Play(std::int32_t port, void*)
{
    const auto p = Find(port);
    return p && p->Play();
}

bool Hik_PlayM4_Stop(std::int32_t port)
{
    const auto p = Find(port);
    return p && p->Stop();
}

bool Hik_PlayM4_InputData(std::int32_t port, const std::uint8_t* data, std::uint32_t size)
{
    const auto p = Find(port);
    return p && p->Input(data, size);
}

bool WaitPlayPortIdleForTest(std::int32_t port, std::uint32_t timeoutMs)
{
    const auto p = Find(port);
    return p && p->WaitIdle(timeoutMs);
}
