/*
 * Turns one camera command into a list of steps and walks that list on a serial port object made
 * for this walk alone. The encoder state is kept in the sender, so it carries over from one
 * command to the next. The first failing step ends the walk, and a set of port numbers decides
 * whether that failure is logged.
 */
#include "YTSender.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>


void LogYTLine(const std::string& line)
{
    std::fprintf(stderr, "KVYT: %s\n", line.c_str());
}

CYTSerialSender::CYTSerialSender(std::wstring settingsFile, LogFn log, PauseFn pause)
    : m_settingsFile(std::move(settingsFile)), m_log(std::move(log)), m_pause(std::move(pause))
{
}

void CYTSerialSender::Send(int type, int port, int address, int speed, int code)
{
    const std::vector<CYTStep> steps = EncodeYTCommand(type, address, speed, code, m_state);
    if (!steps.empty())
        Run(port, steps);
}

bool CYTSerialSender::Run(int port, const std::vector<CYTStep>& steps)
{
    kvserial::CSerialPort serial;
    for (const CYTStep& step : steps) {
        switch (step.kind) {
        case CYTStep::Kind::Open:
            if (const int err = serial.Open(port, m_settingsFile)) {
                Report(port, kvserial::DevicePath(port, m_settingsFile), "cannot be opened", err);
                return false;
            }
            break;
        case CYTStep::Kind::SetLine:
            if (!serial.SetLine(step.line)) {
                Report(port, serial.GetDevice(), "refuses " + kvserial::LineModeName(step.line), errno);
                return false;
            }
            break;
        case CYTStep::Kind::Write:
            if (serial.Write(step.bytes.data(), step.bytes.size()) < 0) {
                Report(port, serial.GetDevice(), "cannot be written", errno);
                return false;
            }
            break;
        case CYTStep::Kind::Pause:
            if (m_pause)
                m_pause(step.ms);
            break;
        case CYTStep::Kind::Close: serial.Close(); break;
        }
    }
    // Only a full walk clears the mark. A port that opens but then fails on a write stays marked,
    // so its later failures stay silent.
    m_reported.erase(port);
    return true;
}

void CYTSerialSender::Report(int port, const std::string& device, const std::string& what, int err)
{
    // insert gives false for a port that is already marked. The port is marked even when there is
    // no log function.
    if (!m_reported.insert(port).second || !m_log)
        return;
    m_log("COM" + std::to_string(port) + " (" + device + ") " + what + ": " + std::strerror(err) +
          "; its camera commands are dropped");
}
