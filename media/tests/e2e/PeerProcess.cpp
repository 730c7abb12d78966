/*
 * Runs a child process with its standard input and output on two pipes, so that a test can talk to
 * it line by line. Start makes the pipes, the child and a reader thread, which cuts the output
 * into lines and appends them to m_lines, where WaitLine searches. Lines are never removed, so an
 * index stays valid as the start of a later search. Finish ends the child by closing its input,
 * Stop by killing it.
 */
#include "PeerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

bool CPeerProcess::Start(const std::vector<std::string>& argv)
{
    // A peer that died must fail the test's next command, not kill the test.
    ::signal(SIGPIPE, SIG_IGN);
    // Close-on-exec, so that a second peer does not inherit this one's ends
    // (dup2 onto 0 and 1 clears the flag for the child's own).
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // posix_spawn: the test process has threads of its own running.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so argv[0] must be a path; it returns an error number
    // instead of setting errno.
    const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's copies of the child's ends are closed next: while it held out[1], the reader
    // would never see the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    if (rc != 0) {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    m_pid = pid;
    m_in = in[1];
    m_out = out[0];
    m_reader = std::thread([this] { Read(); });
    return true;
}

void CPeerProcess::Read()
{
    std::string partial;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n <= 0)
            break;
        partial.append(buffer, static_cast<std::size_t>(n));
        // A read may end inside a line: "rea" and then "dy\npo" give the line "ready" and leave
        // "po" for the next read.
        for (std::size_t eol; (eol = partial.find('\n')) != std::string::npos; partial.erase(0, eol + 1)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lines.push_back(partial.substr(0, eol));
            m_cv.notify_all();
        }
    }
}

// A partial write counts as failure, and so does a call after Finish or Stop, when m_in is -1.
bool CPeerProcess::Send(const std::string& line)
{
    const std::string text = line + "\n";
    return m_in >= 0 && ::write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string CPeerProcess::WaitLine(const std::string& prefix, std::size_t from, std::uint32_t timeoutMs,
                                   std::size_t* index)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Fixed once, so that unrelated lines waking the loop do not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (std::size_t i = from; i < m_lines.size(); ++i) {
            if (m_lines[i].rfind(prefix, 0) == 0) {
                if (index)
                    *index = i;
                return m_lines[i];
            }
        }
        if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout)
            return {};
    }
}

std::size_t CPeerProcess::LineCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

int CPeerProcess::Finish(std::uint32_t timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            Stop();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The child is reaped, so Stop must not signal this number, which the system may reuse.
    m_pid = -1;
    if (m_reader.joinable())
        m_reader.join();
    ::close(m_out);
    m_out = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CPeerProcess::Stop()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (m_in >= 0)
        ::close(m_in);
    m_in = -1;
    // The join comes after the kill, which ends the output and so the reader's blocking read.
    if (m_reader.joinable())
        m_reader.join();
    if (m_out >= 0)
        ::close(m_out);
    m_out = -1;
}
