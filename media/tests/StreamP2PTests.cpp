// Desktop and file receivers straight from a peer's local relay, with the
// peer-to-peer manager on a fake host: the peer plays itself through this
// process's own local relay, so that its UDP and TCP sinks serve the
// receivers of the same process.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "base/testing/WaitUntil.h"
#include "media/DesktopChannel.h"
#include "media/FileChannel.h"
#include "media/IDesktopReceiver.h"
#include "media/IFileReceiver.h"
#include "media/LocalMCUManager.h"
#include "media/MTP2P.h"
#include "media/McuDatagram.h"
#include "nettest/LoopbackPort.h"
#include "P2PHost.h"
#include "RelayFixture.h"

namespace {

// The id that commands to the peer are addressed to; Sent looks for it.
constexpr std::uint32_t kPeer = 42;
// This side's public address. A peer that reports the same one counts as being behind the same
// router.
constexpr std::uint32_t kOwnPublic = 0x01020304;

// Owns the channel and listens to the receiver, as this process plays both ends. What the sink
// gets back from a receiver goes to upstream, and what the receiver gets from the sink goes to
// received.
class CFileOwner : public CFileChannel, public IFileReceiverNotify {
public:
    explicit CFileOwner(std::uint32_t id) : CFileChannel(id) { Connect(); }
    void OnFileSinkData(const void* data, int len) override { Take(upstream, data, len); }
    void OnFileReceiverData(const char* data, int len) override { Take(received, data, len); }
    void OnFileReceiverConnected(std::uint32_t ip) override
    {
        // Stored before the count goes up, so a test that has seen connected reach 1 reads the
        // right address.
        peerIp.store(ip);
        ++connected;
    }
    std::size_t Upstream()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return upstream.size();
    }
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::atomic<int> connected{0};
    std::atomic<std::uint32_t> peerIp{0};

private:
    // One mutex guards both logs, as the callbacks run on other threads than the test. The bytes
    // are copied with their length, so zero bytes survive.
    void Take(std::vector<std::string>& into, const void* data, int len)
    {
        std::lock_guard<std::mutex> lock(mutex);
        into.emplace_back(static_cast<const char*>(data), len);
    }
    std::mutex mutex;
    std::vector<std::string> upstream, received;
};

// Counts frames without keeping them, since the UDP test feeds an uncertain number of equal ones.
class CDesktopOwner : public CDesktopChannel, public IDesktopReceiverNotify {
public:
    explicit CDesktopOwner(std::uint32_t id) : CDesktopChannel(id) { Connect(); }
    void OnDesktopSinkData(const void*, int) override {}
    void OnDesktopReceiverData(const char*, int) override { ++frames; }
    void OnDesktopReceiverConnected(std::uint32_t) override { ++connected; }
    std::atomic<int> frames{0};
    std::atomic<int> connected{0};
};

class StreamP2P : public RelayFixture {
protected:
    void SetUp() override
    {
        RelayFixture::SetUp();
        // Set before the manager is created from the host, so that it has this address when it
        // judges where the peer is.
        host.info.natip = kOwnPublic;
        p2p = CreateP2P(host);
        // If this fails, the test body is skipped but TearDown still runs, hence the null check
        // there.
        ASSERT_NE(p2p, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while what the base fixture set up still exists.
        if (p2p)
            p2p->Release();
        RelayFixture::TearDown();
    }
    // The peer's addresses, as its answer to a fetch brings them.
    void PeerAt(std::uint32_t natIp, std::uint32_t localIp, std::uint16_t localPort, bool upnp)
    {
        CCmdPacket answer =
            p2ptest::WithAddresses(p2ptest::Command("P2P_FETCH_ACK", kPeer), natIp, localPort, localIp, localPort);
        answer.PutAttribBL("upnp", upnp);
        p2p->OnP2PCommand(answer);
        // Runs what the answer posted to this thread's loop, so the caller can check the result at
        // once.
        loop.RunPending();
    }
    // Runs pending work first, then searches all that was sent so far. A match shows that the
    // command went to the peer at some time, not that it was the latest.
    bool Sent(const char* type)
    {
        loop.RunPending();
        for (const p2ptest::Sent& s : host.sent)
            if (s.type == type && s.to == kPeer)
                return true;
        return false;
    }

    // Declared before scoped, which keeps its address, and so destroyed after it.
    CHeadlessLoop loop;
    CScopedThreadLoop scoped{&loop};
    p2ptest::CFakeHost host;
    IP2P* p2p = nullptr;
};

TEST_F(StreamP2P, ATcpReceiverReachesAPeerBehindTheSameRouterAtItsLocalAddress)
{
    CFileOwner file(81);
    IFileReceiver* receiver = CreateFileReceiverP2PTCP(file, 81, kPeer);
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(Sent("P2P_FETCH"));
    EXPECT_FALSE(receiver->IsDisconnected()) << "waiting for the peer's addresses";
    // Same public address; the peer's local relay is this process's.
    PeerAt(kOwnPublic, nettest::kLoopback, port, false);
    EXPECT_FALSE(receiver->IsDisconnected());
    ASSERT_TRUE(WaitUntil([&] { return file.connected.load() == 1; }));
    // The loopback address shows that the peer's local address was used and not the public one
    // both sides share.
    EXPECT_EQ(file.peerIp.load(), nettest::kLoopback);
    // The channel's frame reaches the peer's TCP sink's receiver, and goes
    // upstream through the receiver to the sink's owner.
    file.OnFileChannelData("block", 5);
    // One frame fills both logs. The sink sends "block" down to the receiver, and the receiver,
    // being on the same channel 81, sends it up to the sink's owner.
    EXPECT_TRUE(WaitUntil([&] { return file.Received().size() == 1 && file.Upstream() == 1; }));
    receiver->ReleaseConnections();
}

TEST_F(StreamP2P, APeerWithoutUpnpOnAnotherNetworkIsUnreachableOverTcp)
{
    CDesktopOwner desktop(82);
    IDesktopReceiver* receiver = CreateDesktopReceiverP2PTCP(desktop, 82, kPeer);
    ASSERT_NE(receiver, nullptr);
    // The public address differs from kOwnPublic and no UPnP mapping is reported, so the receiver
    // gives up as soon as the answer is in.
    PeerAt(0x05060708, 0x0a000002, 5000, false);
    EXPECT_TRUE(receiver->IsDisconnected());
    receiver->ReleaseConnections();

    // With UPnP it is tried at its public address.
    IDesktopReceiver* mapped = CreateDesktopReceiverP2PTCP(desktop, 82, kPeer);
    ASSERT_NE(mapped, nullptr);
    // The same addresses as above with just the UPnP flag changed. The check shows that the
    // attempt goes on, not that it connects.
    PeerAt(0x05060708, 0x0a000002, 5000, true);
    EXPECT_FALSE(mapped->IsDisconnected());
    mapped->ReleaseConnections();
}

TEST_F(StreamP2P, AUdpReceiverWaitsForThePathThenStreamsFromThePeersRelay)
{
    CDesktopOwner desktop(83);
    IDesktopReceiver* receiver = CreateDesktopReceiverP2P(desktop, 83, kPeer);
    ASSERT_NE(receiver, nullptr);
    EXPECT_TRUE(Sent("P2P_START")) << "the link is started in VUD_IM";
    EXPECT_EQ(host.sent.back().vud, "VUD_IM");
    PeerAt(nettest::kLoopback, nettest::kLoopback, port, true);
    EXPECT_FALSE(receiver->IsDisconnected()) << "the path is still probed";
    // The peer's probe, from its relay's socket (this process's own).
    const auto probe = WriteMcuProbe(false, kPeer);
    // Sent from the relay's own socket to its own port, so its source is the address and port that
    // PeerAt gave for the peer.
    CLocalMCUManager::Instance()->SendUdpData(probe.data(), static_cast<int>(probe.size()), nettest::kLoopback, port);
    ASSERT_TRUE(WaitUntil([&] {
        // Called for its effect: polling moves the receiver on from probing to connecting. The
        // result is not needed.
        receiver->IsDisconnected();
        return desktop.connected.load() == 1;
    }));
    const std::string update(1500, 'd');
    // Feeds a new frame each round until three have arrived. How many go in depends on timing,
    // hence at least 3 and not an exact count.
    EXPECT_TRUE(WaitUntil([&] {
        desktop.OnDesktopChannelData(update.data(), static_cast<int>(update.size()));
        return desktop.frames.load() >= 3;
    }));
    // However many polls it took to connect, the channel has a single sink.
    EXPECT_EQ(desktop.GetDesktopSinkCount(), 1u);
    receiver->ReleaseConnections();
    EXPECT_TRUE(WaitUntil([&] { return desktop.GetDesktopSinkCount() == 0; })) << "its disconnect ends the sink";
}

}  // namespace
