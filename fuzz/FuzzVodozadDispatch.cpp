// Received in-room commands of any bytes through the vodozad room's engine,
// one after another, so that a command meets the state earlier ones left:
// each frame is a u16 big-endian length and a packet's binary form.
#include <cstddef>
#include <cstdint>

#include "vodozad/testing/FakeVodozadChannels.h"
#include "vodozad/testing/NotingRoomView.h"
#include "base/HeadlessLoop.h"
#include "vodozad/VodozadImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CHeadlessLoop loop;
    CNotingRoomView view;
    view.desktopBlock.assign(16, 'd');
    CFakeVodozadChannels channels;
    channels.sessionUp = size % 2 == 0;
    CVodozadImpl engine(view, loop, channels);
    engine.Init(1001, 1);
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        const std::size_t take = length < size - at ? length : size - at;
        CCmdPacket packet(reinterpret_cast<const char*>(data + at), static_cast<std::uint32_t>(take));
        at += take;
        packet.SetVud("VUD_VODOZAD");
        engine.OnCommand(packet);
    }
    loop.RunPending();
    engine.LeaveRoom();
    return 0;
}
