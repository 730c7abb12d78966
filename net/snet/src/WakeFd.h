#pragma once
// A descriptor another thread can make readable to end a poll() at once:
// closing a socket does not wake a thread blocked on it under Linux.
class CWakeFd {
public:
    CWakeFd();
    ~CWakeFd();
    CWakeFd(const CWakeFd&) = delete;
    CWakeFd& operator=(const CWakeFd&) = delete;

    bool IsValid() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }
    // Any thread; stays readable until Drain.
    void Signal();
    void Drain();

private:
    int m_fd = -1;
};
