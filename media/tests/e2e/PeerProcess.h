#pragma once
// A mediapeer process run by a test: its stdin takes the test's commands, its
// stdout lines are collected by a reader thread, stopped by its own process
// id.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CPeerProcess {
public:
    CPeerProcess() = default;
    ~CPeerProcess() { Stop(); }
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    bool Start(const std::vector<std::string>& argv);
    // One command line.
    bool Send(const std::string& line);
    // The first line printed from line number `from` on that starts with
    // prefix, within timeoutMs of real time; empty when none came. *index
    // receives its line number.
    std::string WaitLine(const std::string& prefix, std::size_t from = 0, std::uint32_t timeoutMs = 10000,
                         std::size_t* index = nullptr);
    std::size_t LineCount();
    int Pid() const { return m_pid; }
    // Closes stdin and waits up to timeoutMs for the exit; the exit status,
    // or -1 when the process had to be killed.
    int Finish(std::uint32_t timeoutMs = 5000);
    void Stop();

private:
    void Read();

    int m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<std::string> m_lines;  // under m_mutex
};
