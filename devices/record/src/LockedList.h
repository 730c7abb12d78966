#pragma once
// Values appended on one thread and taken all at once on another: a
// stream's index entries, the marker's TIME entries.
//
// Threads: any.
#include <vector>

#include "base/CritSec.h"

namespace kvrecord {

template <class T>
class CLockedList {
public:
    void Append(const T& value)
    {
        CAutoLock lock(&m_lock);
        m_values.push_back(value);
    }
    // Everything appended so far, in order; the list is empty afterwards.
    std::vector<T> Take()
    {
        CAutoLock lock(&m_lock);
        std::vector<T> values;
        values.swap(m_values);
        return values;
    }

private:
    CCritSec m_lock;
    std::vector<T> m_values;
};

}  // namespace kvrecord
