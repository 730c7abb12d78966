/*
 * Checks how a data buffer reuses its memory and how a pool passes buffers on in the order they
 * came. The pool owns a buffer from SetDataBuffer until GetDataBuffer hands it out, after which
 * the taker must delete it; what is still queued is deleted by Flush or the pool's destructor. A
 * derived buffer that counts its own deletions makes this ownership visible, and the last test
 * runs the hand-over between two threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/BufferPool.h"
#include "base/DataBuffer.h"

namespace {

// Counts deletions, so tests can see who deleted which buffer.
class CCountedBuffer : public CDataBuffer {
public:
    explicit CCountedBuffer(int tag, std::atomic<int>* deleted = nullptr) : m_tag(tag), m_deleted(deleted)
    {
        // The tag is also stored as the buffer's text, so a test can check the contents as well as
        // the identity.
        const std::string text = std::to_string(tag);
        StoreData(text.data(), static_cast<int>(text.size()));
    }
    // Being virtual, it also runs when the pool or a test deletes the buffer through a CDataBuffer
    // pointer, so those deletions are counted too.
    ~CCountedBuffer() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    int Tag() const { return m_tag; }

private:
    int m_tag;
    // Not owned and may be null. The counter must outlive the buffer, so tests declare it before
    // the pool.
    std::atomic<int>* m_deleted;
};

}  // namespace

TEST(DataBuffer, StoreDataKeepsOrReplacesTheBlock)
{
    struct Case {
        const char* name;
        int first;           // size stored first
        int second;          // size stored next
        int capacityAfter;   // block size after the second store
    };
    const Case cases[] = {
        {"smaller reuses the block", 64, 10, 64},
        {"equal reuses the block", 32, 32, 32},
        {"larger reallocates to exactly the size", 16, 100, 100},
        {"first store allocates exactly", 0, 7, 7},
    };
    std::vector<char> source(256);
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<char>(i * 7 + 1);
    for (const auto& c : cases) {
        CDataBuffer buffer;
        ASSERT_TRUE(buffer.StoreData(source.data(), c.first)) << c.name;
        // Stores from an offset of 3, so the second contents differ from the first and old bytes
        // left in the block would fail the comparison.
        ASSERT_TRUE(buffer.StoreData(source.data() + 3, c.second)) << c.name;
        EXPECT_EQ(buffer.GetLen(), c.second) << c.name;
        EXPECT_EQ(buffer.GetCapacity(), c.capacityAfter) << c.name;
        EXPECT_EQ(std::memcmp(buffer.GetData(), source.data() + 3, static_cast<std::size_t>(c.second)), 0) << c.name;
    }
}

TEST(DataBuffer, NothingToStoreEmptiesAndSucceeds)
{
    const char bytes[] = "abcdef";
    struct Case {
        const char* name;
        const char* data;
        int size;
    };
    const Case cases[] = {
        {"null data", nullptr, 5},
        {"zero size", bytes, 0},
        {"negative size", bytes, -3},
    };
    for (const auto& c : cases) {
        CDataBuffer buffer;
        ASSERT_TRUE(buffer.StoreData(bytes, 6));
        EXPECT_TRUE(buffer.StoreData(c.data, c.size)) << c.name;
        EXPECT_EQ(buffer.GetLen(), 0) << c.name;
        // The length drops to 0 but the 6-byte block stays, ready for the next store.
        EXPECT_EQ(buffer.GetCapacity(), 6) << c.name;
    }
}

TEST(BufferPool, EmptyPoolGivesNull)
{
    CBufferPool pool;
    EXPECT_EQ(pool.GetDataBuffer(), nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
    // A null pointer is ignored, not queued, so a null from GetDataBuffer can only mean an empty
    // pool.
    pool.SetDataBuffer(nullptr);
    EXPECT_EQ(pool.GetCount(), 0);
}

TEST(BufferPool, FirstInFirstOutAndOwnershipGoesWithThePointer)
{
    std::atomic<int> deleted{0};
    CBufferPool pool;
    for (int tag = 1; tag <= 5; ++tag)
        pool.SetDataBuffer(new CCountedBuffer(tag, &deleted));
    EXPECT_EQ(pool.GetCount(), 5);
    for (int tag = 1; tag <= 3; ++tag) {
        CDataBuffer* buffer = pool.GetDataBuffer();
        ASSERT_NE(buffer, nullptr);
        // The downcast holds because this test puts nothing but counted buffers into the pool.
        EXPECT_EQ(static_cast<CCountedBuffer*>(buffer)->Tag(), tag);
        EXPECT_EQ(std::string(buffer->GetData(), static_cast<std::size_t>(buffer->GetLen())), std::to_string(tag));
        delete buffer;  // the taker owns it
    }
    EXPECT_EQ(deleted, 3);
    EXPECT_EQ(pool.GetCount(), 2);
}

TEST(BufferPool, FlushAndDestructorDeleteWhatIsQueued)
{
    std::atomic<int> deleted{0};
    {
        CBufferPool pool;
        pool.SetDataBuffer(new CCountedBuffer(1, &deleted));
        pool.SetDataBuffer(new CCountedBuffer(2, &deleted));
        pool.Flush();
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(pool.GetCount(), 0);
        EXPECT_EQ(pool.GetDataBuffer(), nullptr);
        pool.SetDataBuffer(new CCountedBuffer(3, &deleted));
        // These two stay queued when the block ends, so the pool's destructor must raise the count
        // from 2 to 4.
        pool.SetDataBuffer(new CCountedBuffer(4, &deleted));
    }
    EXPECT_EQ(deleted, 4);
}

TEST(BufferPool, HandOverBetweenThreadsKeepsOrderAndLosesNothing)
{
    constexpr int kBuffers = 20000;
    std::atomic<int> deleted{0};
    CBufferPool pool;
    std::thread producer([&] {
        for (int tag = 0; tag < kBuffers; ++tag)
            pool.SetDataBuffer(new CCountedBuffer(tag, &deleted));
    });
    int next = 0;
    // Ends by count, since null only says that the pool is empty at this moment and the producer
    // may still add more.
    while (next < kBuffers) {
        CDataBuffer* buffer = pool.GetDataBuffer();
        if (buffer == nullptr) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(static_cast<CCountedBuffer*>(buffer)->Tag(), next);
        delete buffer;
        ++next;
    }
    producer.join();
    EXPECT_EQ(deleted, kBuffers);
    EXPECT_EQ(pool.GetCount(), 0);
}
