#pragma once
// The work of the local relay's desktop and file parts (LocalMCUDesktop.h,
// LocalMCUFile.h) over their tables: the dispatch of every datagram of the
// medium, the validation of a TCP connection that names a channel, and the
// creators of senders and receivers on a channel held here. The two media
// differ only in their codes (the file commands stand 14 above the desktop
// ones) and types, which Traits names.
//
// Threads: as the parts.
#include <cstdint>
#include <new>

#include "ByteOrder.h"
#include "LocalRelayRead.h"
#include "RelayTables.h"
#include "StreamCommands.h"
#include "kvnet/ITcpServer.h"
#include "media/LocalMCUManager.h"
#include "media/MediaDrops.h"

namespace kvmedia {

template <class Traits>
class CStreamRelayPart {
public:
    using Tables = CRelayTables<Traits>;
    using Channel = typename Traits::Channel;
    using Receiver = typename Traits::Receiver;
    using Sender = typename Traits::Sender;

    Tables tables;

    void OnDatagram(const char* data, int len, std::uint32_t ip, std::uint16_t port)
    {
        McuDatagram d;
        if (!ReadForLocalRelay(Traits::kType, data, len, d))
            return;
        switch (static_cast<std::uint8_t>(d.command - Traits::kConnect)) {
        case kStreamConnect:
            tables.OnConnect(d.id1, d.id2, 0, ip, port);
            return;
        case kStreamConnectAck:
            tables.WithReceiver(d.id1, [&](Receiver& r) { r.OnReceivedConnectACK(d.id2, ip, port); });
            return;
        case kStreamKeepAliveAck:
            tables.WithReceiver(d.id1, [&](Receiver& r) { r.OnReceivedKeepAliveACK(d.id2, ip, port); });
            return;
        case kStreamSinkData:
            tables.WithReceiver(d.id1,
                                [&](Receiver& r) { r.OnReceivedData(d.id2, d.payload, d.payloadLen, ip, port); });
            return;
        case kStreamKeepAlive:
            tables.WithSink(d.id1, ip, port, [](auto& s) { s.OnReceivedKeepAlive(); });
            return;
        case kStreamReceiverData:
            tables.WithSink(d.id1, ip, port, [&](auto& s) { s.OnReceivedFrameACK(d.payload, d.payloadLen); });
            return;
        case kStreamDisconnect:
            tables.Disconnect(d.id1, ip, port);
            return;
        case kStreamRegisterAck:
            tables.WithSender(d.id1, [&](Sender& s) { s.OnReceivedConnectACK(d.id2, ip, port); });
            return;
        case kStreamRelayData:
            tables.WithSender(d.id1, [&](Sender& s) { s.OnReceivedFrameACK(d.payload, d.payloadLen, ip, port); });
            return;
        case kStreamSenderKeepAlive:
            tables.WithSender(d.id1, [&](Sender& s) { s.OnReceivedKeepAlive(ip, port); });
            return;
        default:
            CountMediaDrop(EMediaDrop::UnknownCommand);
            return;
        }
    }

    // A first frame naming a channel held here: the session becomes a TCP
    // sink of that channel, which answers it.
    bool OnValidate(ITcpSession* session, std::uint32_t type, const void* data, int len)
    {
        McuTcpValidate v;
        if (!session || !ReadTcpForLocalRelay(Traits::kTcpType, type, data, len, v))
            return false;
        typename Traits::TcpSink* sink = tables.OnChannel(v.channel, [&](Channel& channel) {
            CLocalMCUManager* manager = CLocalMCUManager::Instance();
            if (!manager || !manager->RemoveTcpSession(session))
                return static_cast<typename Traits::TcpSink*>(nullptr);
            auto* made = new (std::nothrow) typename Traits::TcpSink(channel, session);
            if (!made) {
                session->Release();
                return made;
            }
            made->AcceptTcpSession(Traits::kTcpType);
            made->Attach();
            // Entered while the channel lock is held, as a UDP sink is: a
            // release of the channel that follows finds it and closes it.
            tables.AddSink(Traits::SinkId(*made), made);
            return made;
        });
        if (!sink) {
            CountMediaDrop(EMediaDrop::TcpUnknownChannel);
            return false;
        }
        return true;
    }

    // A receiver built on the channel of that id (it attaches itself), null
    // when none is held; entered in the receiver table when enter is set.
    template <class Make>
    auto MakeReceiver(std::uint32_t channelId, bool enter, Make make)
    {
        auto* receiver = tables.OnChannel(channelId, make);
        if (receiver && enter)
            tables.AddReceiver(receiver);
        return receiver;
    }
};

}  // namespace kvmedia
