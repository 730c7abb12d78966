#pragma once
// Owns one descriptor of a test's own socket and closes it when it goes.

namespace nettest {

class CFd {
public:
    CFd() = default;
    explicit CFd(int fd) : m_fd(fd) {}
    CFd(CFd&& other) noexcept : m_fd(other.Take()) {}
    CFd& operator=(CFd&& other) noexcept;
    ~CFd();
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;

    int Get() const { return m_fd; }
    // Gives the descriptor up without closing it.
    int Take();
    void Reset();
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace nettest
