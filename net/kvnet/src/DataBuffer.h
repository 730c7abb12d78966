#pragma once
// One block waiting to be written to a stream, with a cursor over the part
// already written.
#include <cstddef>

namespace kvnet::internal {

class CDataBuffer {
public:
    CDataBuffer() = default;
    CDataBuffer(const CDataBuffer&) = delete;
    CDataBuffer& operator=(const CDataBuffer&) = delete;
    virtual ~CDataBuffer();

    // The bytes unchanged. False for null data, len < 1 or no memory.
    bool StoreData(const char* data, int len);
    // One frame: len as u32 big-endian, then the bytes.
    bool StoreFrame(const char* data, int len);

    // First byte not yet written, and how many remain from there.
    const char* GetData() const { return m_cursor; }
    int GetLen() const { return m_remaining; }
    // False when fewer than n bytes remain.
    bool Consume(int n);

private:
    bool Reserve(std::size_t size);

    char* m_data = nullptr;
    int m_capacity = 0;
    char* m_cursor = nullptr;
    int m_remaining = 0;
};

}  // namespace kvnet::internal
