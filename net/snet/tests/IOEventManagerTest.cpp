/*
 * Exercises the shared event loop through its static calls: AddIOEvent ties a descriptor to an
 * object, and the loop asks that object what it wants and calls it when the socket is ready. The
 * tests use loopback socket pairs, write to one end and count the calls made for the other. They
 * cover the counted instance, dropped and replaced registrations, changes made from inside a
 * handler, and removal or registration from other threads. Handlers run on the loop's thread, so
 * what they share with the test is atomic.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SNetTestUtil.h"
#include "nettest/LoopbackPort.h"
#include "snet/IOEventManager.h"

namespace {

// An object that wants to read its socket and counts the calls it gets.
class CCountingEvent : public CIOEvent {
public:
    explicit CCountingEvent(int result = 1) : m_result(result) {}
    ~CCountingEvent() override = default;
    // Counting the questions as well as the reads shows whether the loop still knows the object,
    // even when its socket has nothing to read.
    bool WantReading() override
    {
        ++queries;
        return true;
    }
    bool WantWriting() override { return false; }
    int OnRead() override
    {
        ++reads;
        // With fd left at -1 the bytes stay in the socket, which then remains readable.
        // MSG_DONTWAIT keeps a call without data from blocking the loop.
        if (fd >= 0) {
            char buf[256];
            ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        }
        return m_result;
    }
    int OnWrite() override { return 0; }

    int fd = -1;
    std::atomic<int> queries{0};
    std::atomic<int> reads{0};

private:
    int m_result;
};

// Both ends close with the object, so a descriptor has to be out of the loop before its Pair goes
// away.
struct Pair {
    int a = -1, b = -1;
    Pair() { nettest::TcpPair(a, b); }
    ~Pair()
    {
        ::close(a);
        ::close(b);
    }
};

// Registers ev for fd, the socket it reads.
void Watch(CCountingEvent& ev, int fd)
{
    ev.fd = fd;
    CIOEventManager::AddIOEvent(fd, &ev);
}

// Writes a byte to the other end of ev's socket and waits until ev has read
// once more.
bool WriteAndWaitForRead(int peer, const CCountingEvent& ev)
{
    // The count is taken before the write, since the read may happen before WriteAll has returned.
    const int before = ev.reads.load();
    nettest::WriteAll(peer, "x");
    return WaitUntil([&] { return ev.reads.load() > before; });
}

// Since reads and queries were taken, the loop has neither asked ev what it
// wants nor called it.
void ExpectNotServedSince(const CCountingEvent& ev, int reads, int queries)
{
    EXPECT_EQ(ev.reads.load(), reads);
    EXPECT_EQ(ev.queries.load(), queries);
}

TEST(IOEventManager, InstanceIsCountedAcrossUsers)
{
    // Holds only if each test before this one has given back its instance; the count is shared by
    // the whole process.
    ASSERT_EQ(CIOEventManager::Instance(), nullptr);
    ASSERT_TRUE(CIOEventManager::CreateInstance());
    CIOEventManager* first = CIOEventManager::Instance();
    // The second call only raises the count: the instance stays the same, and it takes two
    // FreeInstance calls to end it.
    ASSERT_TRUE(CIOEventManager::CreateInstance());
    EXPECT_EQ(CIOEventManager::Instance(), first);

    Pair p;
    CCountingEvent ev;
    Watch(ev, p.a);
    // One user leaves; the other's registration keeps being served.
    CIOEventManager::FreeInstance();
    ASSERT_NE(CIOEventManager::Instance(), nullptr);
    EXPECT_TRUE(WriteAndWaitForRead(p.b, ev));

    CIOEventManager::FreeInstance();
    EXPECT_EQ(CIOEventManager::Instance(), nullptr);
    // The loop ended with the last FreeInstance, so the count can no longer change unless
    // something calls the object wrongly.
    const int reads = ev.reads.load();
    nettest::WriteAll(p.b, "y");
    // Without a loop nothing is registered and nothing is called.
    CIOEventManager::AddIOEvent(p.a, &ev);
    CIOEventManager::RemoveIOEvent(p.a);
    EXPECT_EQ(ev.reads.load(), reads);
    // A stray FreeInstance does nothing.
    CIOEventManager::FreeInstance();
}

TEST(IOEventManager, NegativeResultDropsTheRegistration)
{
    CLoopGuard loop;
    Pair p;
    // fd is not set, so the handler leaves its bytes unread. The socket stays readable, and a
    // registration that was not dropped would be called again at once.
    CCountingEvent ev(-1);
    CIOEventManager::AddIOEvent(p.a, &ev);
    nettest::WriteAll(p.b, "abc");
    ASSERT_TRUE(WaitUntil([&] { return ev.reads.load() == 1; }));
    const int queries = ev.queries.load();
    nettest::WriteAll(p.b, "more");
    // The loop keeps cycling (another registration proves it) but never
    // calls the dropped object again.
    Pair q;
    CCountingEvent witness;
    Watch(witness, q.a);
    // A read by the witness proves that the loop has run since "more" was written, so the
    // unchanged counts of ev mean something.
    ASSERT_TRUE(WriteAndWaitForRead(q.b, witness));
    ExpectNotServedSince(ev, 1, queries);
    CIOEventManager::RemoveIOEvent(q.a);
}

TEST(IOEventManager, SecondRegistrationOfAHandleReplacesTheFirst)
{
    CLoopGuard loop;
    Pair p;
    CCountingEvent first, second;
    Watch(first, p.a);
    Watch(second, p.a);
    // Taken after the second registration has returned: from then on the loop must not even ask
    // the first object what it wants.
    const int firstQueries = first.queries.load();
    ASSERT_TRUE(WriteAndWaitForRead(p.b, second));
    ExpectNotServedSince(first, 0, firstQueries);
    CIOEventManager::RemoveIOEvent(p.a);
}

TEST(IOEventManager, ManySocketsAreAllPolled)
{
    CLoopGuard loop;
    constexpr int kCount = 40;
    // Held by pointer because the loop keeps the addresses of the events, which must not move when
    // the vector grows; their atomics could not be moved anyway.
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<std::unique_ptr<CCountingEvent>> events;
    for (int i = 0; i < kCount; ++i) {
        pairs.push_back(std::make_unique<Pair>());
        events.push_back(std::make_unique<CCountingEvent>());
        events.back()->fd = pairs.back()->a;
        CIOEventManager::AddIOEvent(pairs.back()->a, events.back().get());
    }
    // Written only after all 40 are registered, so many sockets are ready together and none may be
    // left out.
    for (auto& p : pairs)
        nettest::WriteAll(p->b, "x");
    EXPECT_TRUE(WaitUntil([&] {
        for (auto& e : events)
            if (e->reads.load() == 0)
                return false;
        return true;
    }));
    for (auto& p : pairs)
        CIOEventManager::RemoveIOEvent(p->a);
}

// Registers a successor for another socket from inside its handler and then
// removes itself: the loop must survive changes of its registry mid-cycle.
class CHandOverEvent : public CIOEvent {
public:
    bool WantReading() override { return true; }
    bool WantWriting() override { return false; }
    int OnRead() override
    {
        char buf[16];
        ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        // Both calls come from the loop's own thread, so neither may wait for the running handler
        // to end: that would block the loop for good.
        CIOEventManager::AddIOEvent(nextFd, next);
        CIOEventManager::RemoveIOEvent(fd);
        // Raised last, so once the test sees the count both changes to the registry have been
        // made.
        ++reads;
        return 1;
    }
    int OnWrite() override { return 0; }
    int fd = -1;
    int nextFd = -1;
    CIOEvent* next = nullptr;
    std::atomic<int> reads{0};
};

TEST(IOEventManager, HandlersMayRegisterAndRemove)
{
    CLoopGuard loop;
    Pair p, q;
    CHandOverEvent ev;
    CCountingEvent successor;
    successor.fd = q.a;
    ev.fd = p.a;
    ev.nextFd = q.a;
    ev.next = &successor;
    CIOEventManager::AddIOEvent(p.a, &ev);
    nettest::WriteAll(p.b, "x");
    ASSERT_TRUE(WaitUntil([&] { return ev.reads.load() == 1; }));
    // The successor was registered while the loop was in the middle of a cycle; a byte on its
    // socket shows that it is served in a later one.
    nettest::WriteAll(q.b, "y");
    EXPECT_TRUE(WaitUntil([&] { return successor.reads.load() >= 1; }));
    nettest::WriteAll(p.b, "z");
    EXPECT_TRUE(WaitUntil([&] { return successor.reads.load() >= 1 && ev.reads.load() == 1; }));
    CIOEventManager::RemoveIOEvent(q.a);
}

// Slow handler: after RemoveIOEvent returns on another thread, the object
// must not be running and must never be called again.
class CSlowEvent : public CIOEvent {
public:
    // Once the test has set removed, the object asks for nothing more; a read that starts after
    // that is caught by the check in OnRead.
    bool WantReading() override { return !removed.load(); }
    bool WantWriting() override { return false; }
    int OnRead() override
    {
        inside = true;
        EXPECT_FALSE(removed.load()) << "called after removal";
        char buf[16];
        ::recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
        // The 200 microseconds widen the time in which a removal can meet a running handler.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Cleared before reads is raised, so a finished read is never seen together with its own
        // inside flag still set.
        inside = false;
        ++reads;
        return 1;
    }
    int OnWrite() override { return 0; }
    int fd = -1;
    std::atomic<bool> inside{false};
    std::atomic<bool> removed{false};
    std::atomic<int> reads{0};
};

TEST(IOEventManager, RemovalFromAnotherThreadWaitsForTheHandler)
{
    CLoopGuard loop;
    // Repeated because the meeting of removal and handler depends on timing. Event and sockets are
    // destroyed at the end of each round, so a late call would reach an object that is gone.
    for (int round = 0; round < 20; ++round) {
        Pair p;
        CSlowEvent ev;
        ev.fd = p.a;
        CIOEventManager::AddIOEvent(p.a, &ev);
        nettest::WriteAll(p.b, "x");
        // Catches the handler in the middle or just after its read. The result is ignored, as the
        // checks below hold in either case.
        WaitUntil([&] { return ev.inside.load() || ev.reads.load() > 0; }, 1000);
        CIOEventManager::RemoveIOEvent(p.a);
        EXPECT_FALSE(ev.inside.load());
        // Set only after RemoveIOEvent has returned, which is the moment from which no call may
        // start. The byte written next would trigger one if the registration were still there.
        ev.removed = true;
        nettest::WriteAll(p.b, "y");
    }
}

TEST(IOEventManager, RegistrationsFromManyThreads)
{
    CLoopGuard loop;
    constexpr int kThreads = 8;
    // Sized up front: each thread uses only its own index, so the vectors need no lock and the
    // contention is all inside the event manager.
    std::vector<std::unique_ptr<Pair>> pairs(kThreads);
    std::vector<std::unique_ptr<CCountingEvent>> events(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        pairs[i] = std::make_unique<Pair>();
        events[i] = std::make_unique<CCountingEvent>();
        events[i]->fd = pairs[i]->a;
    }
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // 8 threads make 200 rounds each, 1600 additions and removals in all, while the loop
            // is cycling over the same registry.
            for (int k = 0; k < 200; ++k) {
                CIOEventManager::AddIOEvent(pairs[i]->a, events[i].get());
                CIOEventManager::RemoveIOEvent(pairs[i]->a);
            }
            // This last registration stays, and the byte that follows must be read; an entry lost
            // in the contention above would leave its count at 0.
            CIOEventManager::AddIOEvent(pairs[i]->a, events[i].get());
            nettest::WriteAll(pairs[i]->b, "x");
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(WaitUntil([&] {
        for (auto& e : events)
            if (e->reads.load() == 0)
                return false;
        return true;
    }));
    // Removed before the events and pairs are destroyed; loop is declared first and so goes last,
    // still running until then.
    for (auto& p : pairs)
        CIOEventManager::RemoveIOEvent(p->a);
}

}  // namespace
