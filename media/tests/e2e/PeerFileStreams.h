#pragma once
// The desktop and file commands of mediapeer: channels, senders and
// receivers of both media over every transport, a generated file fed into a
// file channel as 64 KiB frames paced on the receiving side's
// acknowledgements (a window of frames not yet acknowledged) and on the
// channel's backlog, and a receiving side that checksums what arrives and
// acknowledges every frame upstream through its own channel of the stream's
// id. Endpoint notifications come on network threads; they count and print.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class IDesktopSender;
class IFileSender;
class IDesktopReceiver;
class IFileReceiver;

class CPeerFileStreams {
public:
    using Printer = std::function<void(const std::string&)>;
    explicit CPeerFileStreams(Printer print);
    ~CPeerFileStreams();

    // One command line (its first word already read); false when the word is
    // not one of these commands.
    bool Command(const std::string& word, std::istringstream& in);

private:
    class CFile;
    class CDesktop;
    struct CEnds;

    void MakeChannel(std::istringstream& in);
    void MakeSender(std::istringstream& in);
    void MakeReceiver(std::istringstream& in);
    void SendFile(std::istringstream& in);
    void Poll();
    void ReleaseReceiver(std::istringstream& in);
    void ReleaseChannel(std::istringstream& in);
    void ReleaseAll();

    Printer m_print;
    std::mutex m_mutex;
    std::map<std::uint32_t, std::unique_ptr<CFile>> m_files;        // by channel id, the last made
    std::map<std::uint32_t, std::unique_ptr<CDesktop>> m_desktops;  // by channel id, the last made
    std::vector<std::unique_ptr<CFile>> m_oldFiles;
    std::vector<std::unique_ptr<CDesktop>> m_oldDesktops;
    std::unique_ptr<CEnds> m_ends;
    std::thread m_feeder;
    std::atomic<bool> m_stop{false};
};
