#pragma once
// A pseudo-terminal pair standing in for a serial line with a decoder on its
// far end: the code under test opens the slave by its path (mapped to a COM
// port in a settings file), the test reads what arrives at the master and
// counts how often the slave was opened and closed (inotify on its node).
//
// The pair keeps its own slave descriptor open, so the master never sees a
// hang-up between the commands, and the line settings can be read back with
// SlaveTermios while the code under test holds the port.
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvserialtest {

class CPtyPair {
public:
    CPtyPair();
    ~CPtyPair();
    CPtyPair(const CPtyPair&) = delete;
    CPtyPair& operator=(const CPtyPair&) = delete;

    bool IsOk() const { return m_master >= 0 && m_slave >= 0; }
    const std::string& SlavePath() const { return m_path; }

    // Reads at the master until count bytes came or timeoutMs of real time
    // passed; returns what came.
    std::vector<std::uint8_t> Read(std::size_t count, int timeoutMs = 3000);
    // Everything that arrives within quietMs of real time (0 bytes when
    // nothing does): for checking that nothing more comes.
    std::vector<std::uint8_t> ReadQuiet(int quietMs = 100);

    // Opens and closes of the slave node by anyone since the last call.
    struct COpenCount {
        int opens = 0;
        int closes = 0;
    };
    COpenCount TakeOpenCount();

    bool SlaveTermios(termios& t) const;

private:
    int m_master = -1;
    int m_slave = -1;
    int m_inotify = -1;
    std::string m_path;
};

// Writes "[SerialPorts] COM<port>=<device>" into the settings file.
bool MapSerialPort(const std::wstring& settingsFile, int port, const std::string& device);

}  // namespace kvserialtest
