#pragma once
// The class-wide pointer of an object of which one lives per process (the
// local relay manager and each of its relay parts): set by the constructor
// when none is set, cleared only by the destructor of the object it names, so
// a second object can never leave the first one unreachable.
//
// Only the library that owns T reads the pointer: every shared library keeps
// its own copy of it.
//
// Threads: Instance from any thread; construction and destruction are the
// owner's business.
#include <atomic>

template <class T>
class CLiveInstance {
public:
    static T* Instance() { return s_instance.load(std::memory_order_acquire); }
    // This object is the one Instance names.
    bool IsLiveInstance() const { return Instance() == m_self; }

protected:
    explicit CLiveInstance(T* self) : m_self(self)
    {
        T* none = nullptr;
        s_instance.compare_exchange_strong(none, self, std::memory_order_acq_rel);
    }
    ~CLiveInstance()
    {
        T* self = m_self;
        s_instance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
    CLiveInstance(const CLiveInstance&) = delete;
    CLiveInstance& operator=(const CLiveInstance&) = delete;

private:
    T* const m_self;
    static inline std::atomic<T*> s_instance{nullptr};
};
