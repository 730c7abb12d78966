#pragma once
// The virtual printer of a test or benchmark: the user's runtime and data
// folders in a folder of its own, the private scheduler started there with
// scripts/virtual-printer.sh and CUPS_SERVER pointing at it; stopped and
// removed with the object. The printing library keeps the scheduler it
// first reached, so a process makes one of these.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "nettest/ChildProcess.h"

class CPrivatePrinter {
public:
    CPrivatePrinter()
    {
        std::filesystem::create_directories(m_dir.File("run"));
        ::chmod(m_dir.File("run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_dir.File("run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_dir.File("data").c_str(), 1);
        ::setenv("CUPS_SERVER", m_dir.File("run/kvsuite/cups/cups.sock").c_str(), 1);
        m_started = ::access("/usr/sbin/cupsd", X_OK) == 0 &&
                    nettest::RunToEnd({KV_SOURCE_DIR "/scripts/virtual-printer.sh", "start", KV_BIN_DIR},
                                      m_dir.File("printer.log")) == 0;
    }
    ~CPrivatePrinter()
    {
        if (m_started)
            nettest::RunToEnd({KV_SOURCE_DIR "/scripts/virtual-printer.sh", "stop"}, m_dir.File("printer.log"));
    }
    CPrivatePrinter(const CPrivatePrinter&) = delete;
    CPrivatePrinter& operator=(const CPrivatePrinter&) = delete;

    bool Started() const { return m_started; }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // The page folder the converter writes into.
    std::string PageFolder() const { return m_dir.File("data/kvsuite/kVTemp"); }
    // The script's and the scheduler's logs, for a failure's message.
    std::string Log() const
    {
        return Read(m_dir.File("printer.log")) + Read(m_dir.File("run/kvsuite/cups/log/error_log"));
    }

private:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    nettest::CTempDir m_dir;
    bool m_started = false;
};
