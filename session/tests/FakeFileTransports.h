#pragma once
// File receivers and senders that only record how they were made, for the
// tables of the transports' attempts: each attempt is one line such as
// "p2p-tcp", "udp 1.0.0.1:5000" or "tcp 1.0.0.2:5000 proxy 2", and every
// object made is broken (IsDisconnected) once the test says so.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FileChannelTransports.h"

class CFakeFileTransports : public IFileTransportFactory {
public:
    struct CLink : IFileReceiver, IFileSender {
        explicit CLink(CFakeFileTransports& owner) : m_owner(owner) {}
        void ReleaseConnections() override { ++m_owner.released; }
        bool IsDisconnected() override { return m_owner.broken; }
        CFakeFileTransports& m_owner;
    };

    static std::string Address(const tagMCU_ITEM& m)
    {
        return std::to_string(m.ip0 >> 24) + "." + std::to_string((m.ip0 >> 16) & 0xff) + "." +
               std::to_string((m.ip0 >> 8) & 0xff) + "." + std::to_string(m.ip0 & 0xff) + ":" + std::to_string(m.port);
    }

    IFileReceiver* CreateFileReceiverP2P(IFileReceiverNotify&, std::uint32_t, std::uint32_t) override
    {
        return Made("p2p-udp");
    }
    IFileReceiver* CreateFileReceiverP2PTCP(IFileReceiverNotify&, std::uint32_t, std::uint32_t) override
    {
        return Made("p2p-tcp");
    }
    IFileReceiver* CreateFileReceiverUDP(IFileReceiverNotify&, std::uint32_t, const tagMCU_ITEM& m) override
    {
        return Made("udp " + Address(m));
    }
    IFileReceiver* CreateFileReceiverTCP(IFileReceiverNotify&, std::uint32_t, const tagMCU_ITEM& m,
                                         const tagAVProxy& p) override
    {
        return Made("tcp " + Address(m) + Proxy(p));
    }
    IFileSender* CreateFileSenderUDP(IFileSenderNotify&, std::uint32_t, const tagMCU_ITEM& m) override
    {
        return Made("udp " + Address(m));
    }
    IFileSender* CreateFileSenderTCP(IFileSenderNotify&, std::uint32_t, const tagMCU_ITEM& m,
                                     const tagAVProxy& p) override
    {
        return Made("tcp " + Address(m) + Proxy(p));
    }

    std::vector<std::string> attempts;
    bool broken = false;
    // The factories give nothing (as with no local relay).
    bool refuse = false;
    int released = 0;

private:
    static std::string Proxy(const tagAVProxy& p) { return p.type ? " proxy " + std::to_string(p.type) : ""; }
    CLink* Made(const std::string& what)
    {
        attempts.push_back(refuse ? what + " (none)" : what);
        if (refuse)
            return nullptr;
        m_links.push_back(std::make_unique<CLink>(*this));
        return m_links.back().get();
    }
    std::vector<std::unique_ptr<CLink>> m_links;
};
