#pragma once
// Sending one command to a decoder: the protocol's steps carried out on the
// serial layer, the port opened and closed for this one command. Pauses wait
// on the suite's clock. Worker thread of a processor.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "YTProtocol.h"

class IYTSender {
public:
    virtual ~IYTSender() = default;
    virtual void Send(int type, int port, int address, int speed, int code) = 0;
};

class CYTSerialSender : public IYTSender {
public:
    using LogFn = std::function<void(const std::string&)>;
    using PauseFn = std::function<void(std::uint32_t ms)>;
    // settingsFile maps port numbers to devices ("SerialPorts"); log gets
    // one line for a port that cannot be opened or written, and one more
    // only after that port has worked again; pause waits between steps
    // (AVSleep: the suite's clock).
    CYTSerialSender(std::wstring settingsFile, LogFn log, PauseFn pause);

    void Send(int type, int port, int address, int speed, int code) override;
    // Carries out steps on port; false when the port could not be opened or
    // a step failed (the writes then stop and the port is closed).
    bool Run(int port, const std::vector<CYTStep>& steps);

private:
    void Report(int port, const std::string& device, const std::string& what, int err);

    std::wstring m_settingsFile;
    LogFn m_log;
    PauseFn m_pause;
    CYTEncoderState m_state;
    std::set<int> m_reported;
};

// The log line sink of the library: standard error.
void LogYTLine(const std::string& line);
