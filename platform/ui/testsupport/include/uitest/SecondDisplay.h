#pragma once
// A second X server of the test's own (Xvfb, 1024 × 768, no window
// manager), for a program whose screen and pointer must not be the test
// display's; it is stopped when the object goes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace kvtest {

struct SecondDisplay {
    pid_t pid = 0;
    std::string name;
    SecondDisplay()
    {
        // Xvfb gives up when another server takes the number it chose first.
        for (int attempt = 0; attempt < 3 && name.empty(); ++attempt)
            Start();
    }
    SecondDisplay(const SecondDisplay&) = delete;
    SecondDisplay& operator=(const SecondDisplay&) = delete;
    void Start()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int null = ::open("/dev/null", O_WRONLY);
            if (!std::getenv("KV_VNC_VERBOSE"))
                ::dup2(null, 2);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        // The number, then a line break: Xvfb stops when it cannot write both.
        std::string got;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            got.push_back(c);
        ::close(fds[0]);
        if (!got.empty())
            name = ":" + got;
        else
            Stop();
    }
    // SIGTERM, then SIGKILL when the server takes more than 2 s to go.
    void Stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = 0;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
    ~SecondDisplay() { Stop(); }
};

}  // namespace kvtest
