#pragma once
// A byte FIFO between unequal PCM block sizes, written on one thread and
// read on another. A write larger than the free space drops the oldest
// bytes; a write larger than the whole capacity keeps its newest bytes.
// Every operation takes the FIFO's own lock.
#include "base/CritSec.h"
#include "interfaces/KVExport.h"

#include <cstdint>

class KVAUDIOCTRL_API CPcmFifo {
public:
    CPcmFifo();
    ~CPcmFifo();
    CPcmFifo(const CPcmFifo&) = delete;
    CPcmFifo& operator=(const CPcmFifo&) = delete;

    // Storage of capacity bytes, empty; false when memory cannot be had.
    bool Alloc(int capacity);
    void Free();
    // Empties the FIFO, keeping its storage.
    void Clear();

    int Capacity() const { return m_capacity; }
    int Used();
    int FreeSpace();
    // Up to n bytes, oldest first; the bytes read.
    int Read(void* destination, int n);
    void Write(const void* source, int n);

private:
    int UsedLocked() const;
    int FreeLocked() const;

    CCritSec m_lock;
    std::uint8_t* m_data = nullptr;
    int m_capacity = 0;
    int m_read = 0;
    int m_write = 0;
    bool m_empty = true;
};
