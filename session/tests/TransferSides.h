#pragma once
// The two sides of a transfer in one process, for the tests and the
// benchmark: each side a host of the sessions with its relay ring, transport
// mode, cache folder and the owner calls it saw; the peer packets of one
// side reach the other's sessions through the loop of the test's thread.
//
// One process holds one registry of file channels, and both sides' channels
// of a transfer bear the same id, so one slot serves both. The factory of the
// sides therefore puts the side's own channel into that slot right before it
// makes the side's receiver or sender (which keep their channel from then
// on), and a direct receiver hands the slot back to the sending side, whose
// channel the peer's local relay serves; in two processes each side has a
// registry of its own.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "FileChannelTransports.h"
#include "PeerPacketRecords.h"
#include "PostingSide.h"
#include "TransferSessions.h"
#include "base/ThreadLoop.h"
#include "media/FileChannel.h"

namespace transfertest {

// Puts a channel into the process's slot for its id.
inline void Register(CFileChannel& channel)
{
    channel.ReleaseConnections();
    channel.Connect();
}

class CSideFactory : public IFileTransportFactory {
public:
    // The channel of each notify (a session is both).
    std::map<const void*, CFileChannel*> channels;
    // The channel the peer's local relay serves a direct receiver from.
    std::map<const void*, CFileChannel*> directSources;
    std::vector<std::string> attempts;

    IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return Direct(&n, "p2p-udp", [&] { return FileTransportFactory().CreateFileReceiverP2P(n, c, p); });
    }
    IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify& n, std::uint32_t c, std::uint32_t p) override
    {
        return Direct(&n, "p2p-tcp", [&] { return FileTransportFactory().CreateFileReceiverP2PTCP(n, c, p); });
    }
    IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        Own(&n, "udp " + std::to_string(m.port));
        return FileTransportFactory().CreateFileReceiverUDP(n, c, m);
    }
    IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                         const tagAVProxy& p) override
    {
        Own(&n, "tcp " + std::to_string(m.port));
        return FileTransportFactory().CreateFileReceiverTCP(n, c, m, p);
    }
    IFileSender* CreateFileSenderUDP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m) override
    {
        Own(&n, "send udp " + std::to_string(m.port));
        return FileTransportFactory().CreateFileSenderUDP(n, c, m);
    }
    IFileSender* CreateFileSenderTCP(IFileSenderNotify& n, std::uint32_t c, const tagMCU_ITEM& m,
                                     const tagAVProxy& p) override
    {
        Own(&n, "send tcp " + std::to_string(m.port));
        return FileTransportFactory().CreateFileSenderTCP(n, c, m, p);
    }

private:
    void Own(const void* notify, const std::string& what)
    {
        attempts.push_back(what);
        if (auto it = channels.find(notify); it != channels.end())
            Register(*it->second);
    }
    template <class Make>
    IFileReceiver* Direct(const void* notify, const std::string& what, Make make)
    {
        Own(notify, what);
        IFileReceiver* made = make();
        if (auto it = directSources.find(notify); it != directSources.end())
            Register(*it->second);
        return made;
    }
};

class CSide : public PostingSide<CSide>, public ITransferOwner {
public:
    CSide(IThreadLoop& loop, std::wstring cacheFolder) : PostingSide(loop), cache(std::move(cacheFolder)) {}

    // --- the host ---
    IDlgMsgNotify& GetHost() override { return *this; }
    int GetProxyType() override { return proxy.type; }
    void GetProxyInfo(std::string& host, std::uint16_t& port, std::string& user, std::string& password) override
    {
        host = proxy.host;
        port = proxy.port;
        user = proxy.user;
        password = proxy.password;
    }
    std::wstring GetFileCacheFolder() override { return cache; }

    // --- the owner ---
    void OfferFile(std::uint32_t id, const std::string& name, std::uint32_t length) override
    {
        offeredId = id;
        offeredName = name;
        offeredLength = length;
    }
    void OfferData(std::uint32_t id, std::uint32_t length) override
    {
        offeredId = id;
        offeredLength = length;
    }
    void ShowSystemText(const std::wstring& text) override { texts.push_back(text); }
    void OnFileStarted(std::uint32_t) override { ++started; }
    void OnFileReceived(std::uint32_t, int result) override { results.push_back(result); }
    void OnDataReceived(std::uint32_t, int result) override { results.push_back(result); }

    // The packets of the peer's sessions for this side's.
    void Deliver(const CCmdPacket& packet)
    {
        const std::string type = packet.GetAttrib("msgtype");
        if (type == peermsg::kFileAck && fileSend)
            fileSend->OnAck();
        else if (type == peermsg::kFileSdp && fileRecv)
            fileRecv->OnSdp(ReadChannelSdp(packet).mcu);
        else if (type == peermsg::kDataAck && dataSend)
            dataSend->OnAck();
        else if (type == peermsg::kDataSdp && dataRecv)
            dataRecv->OnSdp(ReadChannelSdp(packet).mcu);
    }

    tagAVProxy proxy;
    std::wstring cache;
    CFileSendSession* fileSend = nullptr;
    CFileRecvSession* fileRecv = nullptr;
    CDataSendSession* dataSend = nullptr;
    CDataRecvSession* dataRecv = nullptr;

    std::vector<std::wstring> texts;
    std::vector<int> results;
    int started = 0;
    std::uint32_t offeredId = 0;
    std::string offeredName;
    std::uint32_t offeredLength = 0;
};

}  // namespace transfertest
