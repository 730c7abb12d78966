// The UDP client and the LAN broadcast service on loopback. Broadcasts go to
// 127.255.255.255 on ports of the test's own, never to 255.255.255.255.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "kvnet/KVNet.h"
#include "nettest/LoopbackPort.h"

using namespace nettest;

namespace {

// Exchanges real datagrams between KVNet's UDP objects and plain sockets, and compares what
// arrives on both sides. One recorder class implements both notify interfaces: it stores a
// datagram under a mutex and then runs an optional hook of the test. Tests poll the count until it
// reaches the expected number and then look at a copy of the list. Where nothing may arrive, they
// wait briefly for a count that must not come, or send a marker datagram and check that it is the
// first to arrive.
constexpr std::uint32_t kLoopbackBroadcast = 0x7FFFFFFFu;

// A single deleter with an overload for both interfaces, which are given back through Release and
// not delete.
struct Released {
    void operator()(IUdpClient* c) const { c->Release(); }
    void operator()(IBrocastService* s) const { s->Release(); }
};

// The address is in host byte order, as kLoopback is. Broadcast datagrams have ip and port 0,
// because their callback does not name a sender.
struct Datagram {
    std::string data;
    std::uint32_t ip;
    std::uint16_t port;
};

class CUdpRecorder : public IUdpClientNotify, public IBrocastServiceNotify {
public:
    // Runs on the thread that delivers the datagram, after it has been stored. It is read without
    // the lock, so a test must set it before the first datagram can arrive.
    std::function<void()> onDatagram;
    void OnUdpClientNotifyReceivedFrame(const char* data, int len, std::uint32_t ip, std::uint16_t port) override
    {
        // The bytes are copied by length, so the record does not depend on the caller's buffer and
        // zero bytes inside the data survive.
        Add({std::string(data, static_cast<std::size_t>(len)), ip, port});
    }
    void OnBrocastServiceNotifyReceivedFrame(const char* data, int len) override
    {
        Add({std::string(data, static_cast<std::size_t>(len)), 0, 0});
    }
    // Returns a copy, so the test can go through it without the lock while more datagrams arrive.
    std::vector<Datagram> Received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }

private:
    // The inner block gives the mutex up before the hook runs. std::mutex is not recursive, so a
    // hook that called Count or Received under the lock would deadlock.
    void Add(Datagram d)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back(std::move(d));
        }
        if (onDatagram)
            onDatagram();
    }
    std::mutex mutex;
    std::vector<Datagram> received;
};

// A plain UDP socket on 0.0.0.0:port (0: any).
CFd UdpSocket(std::uint16_t port, std::uint16_t* bound = nullptr)
{
    // The zeroed address stands for all interfaces, which also lets the socket receive loopback
    // broadcasts. Address reuse is not switched on, so binding a port in use fails and gives an
    // empty CFd; some tests use exactly that to find out whether a port is free.
    CFd fd(::socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
        return CFd();
    // For port 0 the kernel picks the number during bind, so it has to be asked for afterwards.
    if (bound) {
        socklen_t len = sizeof sa;
        getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sa), &len);
        *bound = ntohs(sa.sin_port);
    }
    return fd;
}

// Takes address and port in host byte order and converts both. The result of the send is ignored:
// a datagram that did not leave shows up as a timeout in the waiting test. An empty string sends a
// valid datagram of length zero.
void SendUdp(const CFd& fd, const std::string& bytes, std::uint16_t port, std::uint32_t ip = kLoopback)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(ip);
    ::sendto(fd.Get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
}

// One datagram within timeoutMs, with the kernel's receive time.
bool RecvUdp(const CFd& fd, std::string* data, timespec* when = nullptr, int timeoutMs = 2000)
{
    // The wait is done by poll because recvmsg on a blocking socket has no time limit here.
    pollfd p{fd.Get(), POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0)
        return false;
    // Larger than the biggest UDP payload over IPv4, 65507 bytes, so a datagram is not cut off.
    char buf[65536];
    char control[256];
    iovec iov{buf, sizeof buf};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd.Get(), &msg, 0);
    if (n < 0)
        return false;
    // A length of 0 is a success as well: the result is true with an empty string, which lets a
    // test tell an empty datagram from none.
    data->assign(buf, static_cast<std::size_t>(n));
    if (when) {
        *when = {};
        // The kernel attaches this time when the socket has SO_TIMESTAMPNS on; otherwise *when
        // stays zero. memcpy avoids relying on the alignment of the control data.
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SO_TIMESTAMPNS)
                std::memcpy(when, CMSG_DATA(c), sizeof *when);
    }
    return true;
}

TEST(UdpClientTest, PortZeroGivesTheChosenPortAndATakenPortFails)
{
    CUdpRecorder notify;
    std::unique_ptr<IUdpClient, Released> client(CreateUdpClient(notify, 0));
    ASSERT_TRUE(client);
    EXPECT_NE(client->GetPort(), 0);
    EXPECT_EQ(CreateUdpClient(notify, client->GetPort()), nullptr);
}

TEST(UdpClientTest, HundredDatagramsArriveInOrderWithTheirSender)
{
    CUdpRecorder senderNotify, receiverNotify;
    std::unique_ptr<IUdpClient, Released> sender(CreateUdpClient(senderNotify, 0));
    std::unique_ptr<IUdpClient, Released> receiver(CreateUdpClient(receiverNotify, 0));
    ASSERT_TRUE(sender && receiver);
    for (int i = 0; i < 100; ++i) {
        // The lengths grow from 10 bytes for i = 0 to 1001 for i = 99, so datagrams that were cut,
        // merged or swapped would not match.
        const std::string d = "datagram " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 10), '.');
        sender->SendTo(d.data(), static_cast<int>(d.size()), kLoopback, receiver->GetPort());
    }
    ASSERT_TRUE(WaitUntil([&] { return receiverNotify.Count() == 100; }));
    const auto got = receiverNotify.Received();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(got[static_cast<std::size_t>(i)].data,
                  "datagram " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 10), '.'));
        EXPECT_EQ(got[static_cast<std::size_t>(i)].ip, kLoopback);
        // The port reported is the one the sender is bound to, so a receiver can answer to it.
        EXPECT_EQ(got[static_cast<std::size_t>(i)].port, sender->GetPort());
    }
}

TEST(UdpClientTest, LargestDatagramIsDeliveredWhole)
{
    CUdpRecorder notify;
    std::unique_ptr<IUdpClient, Released> client(CreateUdpClient(notify, 0));
    CFd peer = UdpSocket(0);
    // The most that fits: 65535 bytes of an IPv4 packet less 20 for the IP header and 8 for the
    // UDP header.
    const std::string big(65507, 'z');
    SendUdp(peer, big, client->GetPort());
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    EXPECT_EQ(notify.Received()[0].data, big);
}

TEST(UdpClientTest, EmptyDatagramsAreNeitherDeliveredNorSent)
{
    CUdpRecorder notify;
    std::unique_ptr<IUdpClient, Released> client(CreateUdpClient(notify, 0));
    std::uint16_t peerPort = 0;
    CFd peer = UdpSocket(0, &peerPort);
    SendUdp(peer, "", client->GetPort());
    // This marker follows the empty datagram. Had the empty one been delivered, it would be first
    // in the list.
    SendUdp(peer, "after", client->GetPort());
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    EXPECT_EQ(notify.Received()[0].data, "after");

    // A null pointer and a valid pointer, both with length 0, must send nothing. RecvUdp would
    // return an empty datagram as the first result, so getting "real" rules that out.
    client->SendTo(nullptr, 0, kLoopback, peerPort);
    client->SendTo("x", 0, kLoopback, peerPort);
    client->SendTo("real", 4, kLoopback, peerPort);
    std::string got;
    ASSERT_TRUE(RecvUdp(peer, &got));
    EXPECT_EQ(got, "real");
}

TEST(UdpClientTest, KeepsReceivingAfterSendingToAClosedPort)
{
    CUdpRecorder notify;
    std::unique_ptr<IUdpClient, Released> client(CreateUdpClient(notify, 0));
    // A datagram to a port nobody holds can be answered with an ICMP error, which some systems
    // report on a later call on the same socket. Such an error must not end the receive loop, so
    // the sends below are mixed with incoming datagrams.
    const std::uint16_t closed = FreeUdpPort();
    for (int i = 0; i < 5; ++i)
        client->SendTo("lost", 4, kLoopback, closed);
    CFd peer = UdpSocket(0);
    for (int i = 0; i < 5; ++i) {
        SendUdp(peer, "later " + std::to_string(i), client->GetPort());
        client->SendTo("lost", 4, kLoopback, closed);
    }
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 5; }));
    EXPECT_EQ(notify.Received()[4].data, "later 4");
}

TEST(UdpClientTest, NoNotifyAfterRelease)
{
    CUdpRecorder notify;
    // Held as a raw pointer because the moment of the Release is what the test is about.
    IUdpClient* client = CreateUdpClient(notify, 0);
    const std::uint16_t port = client->GetPort();
    CFd peer = UdpSocket(0);
    SendUdp(peer, "one", port);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    client->Release();
    SendUdp(peer, "two", port);
    EXPECT_FALSE(WaitUntil([&] { return notify.Count() > 1; }, 100));
}

TEST(UdpClientTest, ReleaseFromInsideTheNotify)
{
    CUdpRecorder notify;
    std::atomic<IUdpClient*> client{nullptr};
    std::atomic<int> calls{0};
    std::atomic<int> finished{0};
    // exchange hands the pointer to one call alone, so Release runs once even if the hook were
    // called again. finished is raised after Release has returned, so the test also sees that
    // releasing from inside the callback does not deadlock.
    notify.onDatagram = [&] {
        ++calls;
        if (IUdpClient* c = client.exchange(nullptr))
            c->Release();
        ++finished;
    };
    IUdpClient* raw = CreateUdpClient(notify, 0);
    ASSERT_TRUE(raw);
    const std::uint16_t port = raw->GetPort();
    // Stored before the first datagram is sent, since the hook takes the client from here.
    client.store(raw);
    CFd peer = UdpSocket(0);
    for (int i = 0; i < 10; ++i)
        SendUdp(peer, "d", port);
    ASSERT_TRUE(WaitUntil([&] { return finished.load() >= 1; }));
    // Ten datagrams were sent, so more may be waiting in the socket, yet the hook must not run
    // again after the Release.
    EXPECT_FALSE(WaitUntil([&] { return calls.load() > 1; }, 100));
}

// Broadcast ports of the test's own: ten that were free a moment ago.
std::vector<std::uint16_t> TestPorts()
{
    return FreeUdpPorts(KVNET_BROCAST_PORT_COUNT);
}

TEST(BrocastServiceTest, TakesTheFirstFreePortOfItsList)
{
    const auto ports = TestPorts();
    // Holding the first port makes the service move on to the second. The same socket then serves
    // as the sender.
    CFd taken = UdpSocket(ports[0]);
    ASSERT_TRUE(taken);
    CUdpRecorder notify;
    std::unique_ptr<IBrocastService, Released> service(
        CreateBrocastServiceEx(notify, kLoopbackBroadcast, ports.data(), static_cast<int>(ports.size())));
    ASSERT_TRUE(service);
    // The second port is the service's: a datagram sent there reaches it.
    SendUdp(taken, "to the second port", ports[1]);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    EXPECT_EQ(notify.Received()[0].data, "to the second port");
    EXPECT_EQ(notify.Received()[0].ip, 0u);
}

TEST(BrocastServiceTest, TheFactoryBindsTheFirstFreePortOfItsOwnList)
{
    // The listed ports this machine leaves free right now.
    std::vector<std::uint16_t> free;
    // The probing socket is a temporary that closes once the condition is evaluated, so the port
    // is free again for the service.
    for (std::uint16_t port : KVNET_BROCAST_PORTS)
        if (UdpSocket(port))
            free.push_back(port);
    if (free.size() < 2)
        GTEST_SKIP() << "fewer than two of the ten broadcast ports are free on this machine";
    // Another instance holds the first free one: the service takes the next.
    CFd other = UdpSocket(free[0]);
    ASSERT_TRUE(other);
    CUdpRecorder notify;
    std::unique_ptr<IBrocastService, Released> service(CreateBrocastService(notify));
    ASSERT_TRUE(service);
    // A bind that fails is the proof that somebody holds the port.
    EXPECT_FALSE(UdpSocket(free[1])) << "port " << free[1] << " should be the service's";
    SendUdp(other, "to the second instance", free[1]);
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    EXPECT_EQ(notify.Received()[0].data, "to the second instance");
    // Gives the second port back, so that the loop below can take it.
    service.reset();
    // With all ten taken there is no service.
    std::vector<CFd> holders;
    // Some of these binds fail, for instance on the port that other still holds, and leave an
    // empty CFd. The port is taken in that case too, which is what counts here.
    for (std::uint16_t port : KVNET_BROCAST_PORTS)
        holders.push_back(UdpSocket(port));
    CUdpRecorder none;
    IBrocastService* refused = CreateBrocastService(none);
    EXPECT_EQ(refused, nullptr);
    if (refused)
        refused->Release();
}

TEST(BrocastServiceTest, TenCopiesLeaveInListOrder)
{
    const auto ports = TestPorts();
    CUdpRecorder notify;
    std::unique_ptr<IBrocastService, Released> service(
        CreateBrocastServiceEx(notify, kLoopbackBroadcast, ports.data(), static_cast<int>(ports.size())));
    ASSERT_TRUE(service);
    // The service holds ports[0]; receivers with kernel timestamps hold the rest.
    std::vector<CFd> receivers;
    for (std::size_t i = 1; i < ports.size(); ++i) {
        receivers.push_back(UdpSocket(ports[i]));
        ASSERT_TRUE(receivers.back());
        const int on = 1;
        // The sockets are read one after another, so the time of reading would just show the order
        // of the loop. The kernel's receive time shows when a copy really arrived.
        setsockopt(receivers.back().Get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    }
    const std::string payload = "twenty bytes payload";
    ASSERT_EQ(payload.size(), 20u);
    service->Broadcast(payload.data(), static_cast<int>(payload.size()));
    // The service is on the first port of the list itself, so it hears its own broadcast.
    ASSERT_TRUE(WaitUntil([&] { return notify.Count() == 1; }));
    EXPECT_EQ(notify.Received()[0].data, payload);
    std::vector<std::pair<timespec, std::size_t>> arrivals;
    for (std::size_t i = 0; i < receivers.size(); ++i) {
        std::string got;
        timespec when{};
        ASSERT_TRUE(RecvUdp(receivers[i], &got, &when)) << "port index " << i + 1;
        EXPECT_EQ(got, payload);
        arrivals.push_back({when, i});
    }
    // The sort is stable: copies with equal times keep their index order and do not count as out
    // of order.
    std::stable_sort(arrivals.begin(), arrivals.end(), [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
    });
    // Receiver 0 is on ports[1], receiver 1 on ports[2] and so on. After sorting by time the
    // indexes must still rise without a gap.
    for (std::size_t i = 0; i < arrivals.size(); ++i)
        EXPECT_EQ(arrivals[i].second, i);
}

TEST(BrocastServiceTest, TwoServicesHearEachOther)
{
    const auto ports = TestPorts();
    CUdpRecorder first, second;
    // The first service takes ports[0] and the second, finding that in use, ports[1]. A broadcast
    // goes to the whole list and so reaches both, the sender included.
    std::unique_ptr<IBrocastService, Released> a(
        CreateBrocastServiceEx(first, kLoopbackBroadcast, ports.data(), static_cast<int>(ports.size())));
    std::unique_ptr<IBrocastService, Released> b(
        CreateBrocastServiceEx(second, kLoopbackBroadcast, ports.data(), static_cast<int>(ports.size())));
    ASSERT_TRUE(a && b);
    a->Broadcast("from a", 6);
    ASSERT_TRUE(WaitUntil([&] { return first.Count() == 1 && second.Count() == 1; }));
    b->Broadcast("from b", 6);
    ASSERT_TRUE(WaitUntil([&] { return first.Count() == 2 && second.Count() == 2; }));
    // Entry 0 is the service's own "from a", so what the other one sent is at index 1.
    EXPECT_EQ(first.Received()[1].data, "from b");
    EXPECT_EQ(second.Received()[0].data, "from a");
    // Null data is ignored whatever the length says, and so is an empty payload.
    a->Broadcast(nullptr, 5);
    a->Broadcast("", 0);
    EXPECT_FALSE(WaitUntil([&] { return first.Count() > 2; }, 100));
}

TEST(BrocastServiceTest, NoFreePortInTheListFails)
{
    const auto ports = TestPorts();
    // The sockets stay open until the end of the test, so no port becomes free while the factory
    // goes through the list.
    std::vector<CFd> held;
    for (auto p : ports)
        held.push_back(UdpSocket(p));
    CUdpRecorder notify;
    EXPECT_EQ(CreateBrocastServiceEx(notify, kLoopbackBroadcast, ports.data(), static_cast<int>(ports.size())),
              nullptr);
}

TEST(BrocastServiceTest, DefaultListIsTheSuitesTenPorts)
{
    // Services reach one another because they share this list, so a changed number would cut them
    // off from those with the old one. The order is compared too, as it decides which port is
    // tried first.
    const std::vector<std::uint16_t> expected = {32226, 32432, 33895, 42931, 44432, 46585, 50330, 54625, 55993, 56605};
    EXPECT_EQ(std::vector<std::uint16_t>(std::begin(KVNET_BROCAST_PORTS), std::end(KVNET_BROCAST_PORTS)), expected);
    EXPECT_EQ(KVNET_BROCAST_ADDRESS, 0xFFFFFFFFu);
}

TEST(GetIpAddrTest, ConvertsBothWays)
{
    EXPECT_EQ(GetIpAddr(kLoopback), "127.0.0.1");
    // The highest byte comes first: C0 is 192, A8 is 168, 01 is 1 and 64 is 100.
    EXPECT_EQ(GetIpAddr(0xC0A80164u), "192.168.1.100");
    EXPECT_EQ(GetIpAddr(std::string("127.0.0.1")), kLoopback);
    // This valid address has the value that inet_addr uses for an error, so it must not be taken
    // for a failed conversion.
    EXPECT_EQ(GetIpAddr(std::string("255.255.255.255")), 0xFFFFFFFFu);
    EXPECT_EQ(GetIpAddr(std::string("localhost")), kLoopback);
    // A name that cannot be resolved gives 0, so callers have to check for 0 before using the
    // result.
    EXPECT_EQ(GetIpAddr(std::string("no-such-host.invalid")), 0u);
    EXPECT_EQ(GetIpAddr(std::string("")), 0u);
}

}  // namespace
