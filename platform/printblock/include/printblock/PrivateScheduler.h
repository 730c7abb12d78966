#pragma once
// Which CUPS scheduler holds the virtual printer's queue. CUPS_SERVER wins
// when it is set (./run.sh, the tests); otherwise the setting "Server" of
// [VirtualPrinter] in virtual-printer.ini of the user's configuration folder,
// which scripts/virtual-printer.sh writes when it starts the user's private
// scheduler. A client started any way (a second client, a desktop launcher)
// thus reaches the same queue as the first.
//
// The CUPS library keeps its server per thread: callers pass the address to
// CCupsPrintQueue, which sets it on the thread of each request. Any thread.
#include <string>

#include "printblock/PrintQueue.h"

namespace kvprint {

// "<configuration folder>virtual-printer.ini".
std::wstring SchedulerSettingFile();

// CUPS_SERVER, else the setting; "" when neither names one.
std::string ConfiguredScheduler();

// The scheduler to use, started when none answers: the configured one when
// the queue is found there; else the private one, started with
// "<programFolder>virtual-printer.sh start <programFolder>" under a lock of
// the user's, so that clients starting together start it once (the one that
// waited finds the other's). "" when no scheduler with the queue can be
// reached or started. Blocks while the script runs (a second or two).
std::string EnsurePrivateScheduler(const std::wstring& programFolder);

// True when the scheduler at the address answers and knows the queue.
bool SchedulerHasQueue(const std::string& server);

// The queue of a client: its scheduler found, or started, at the first
// question (the start of the first job, not the board's opening), and again
// when the one found before is gone. The board's thread.
class CClientPrintQueue : public IPrintQueue {
public:
    explicit CClientPrintQueue(std::wstring programFolder) : m_programFolder(std::move(programFolder)) {}
    bool Exists() override;
    int GetQuality() override;
    bool SetQuality(int quality) override;

private:
    std::wstring m_programFolder;
    std::string m_server;
};

}  // namespace kvprint
