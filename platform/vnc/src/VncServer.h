#pragma once
// The sharing side over libvncserver: one RFB client at a time, on a
// socketpair whose other end the stream link pumps over the host's channel.
// libvncserver, the capture and the input run on the server's own thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ScreenSource.h"
#include "StreamLink.h"

struct _rfbScreenInfo;
struct _rfbClientRec;

namespace kvvnc {

struct ServerSettings {
    bool fullScreen = true;
    bool regionShare = false;
    bool windowShare = false;
    VncRect region;
    VncWindow window = 0;
    int quality = 6;
    bool remoteControl = false;
};

class CVncServer {
public:
    using SendFn = std::function<void(const void*, int)>;
    CVncServer(SendFn send, std::unique_ptr<IScreenSource> source, std::unique_ptr<IInputSink> input,
               std::string password = RandomPassword());
    ~CVncServer();
    CVncServer(const CVncServer&) = delete;
    CVncServer& operator=(const CVncServer&) = delete;

    bool Start();
    std::vector<std::uint8_t> InitData();
    void OnData(const void* data, int len) { m_link.OnData(data, len); }
    void Accept() { m_link.SetAccepted(); }

    ServerSettings Settings() const;
    void Change(const std::function<void(ServerSettings&)>& change);
    // The area the viewer sees now.
    Area CurrentArea() const;

    // For the tests: the area to share when there is no screen source yet.
    static Area Resolve(const ServerSettings& s, int screenW, int screenH, const Area* windowArea);

private:
    friend struct ServerHooks;
    void Run();
    void UpdateArea(bool force);

    std::unique_ptr<IScreenSource> m_source;
    std::unique_ptr<IInputSink> m_input;
    const std::string m_password;
    const char* m_passwords[2] = {nullptr, nullptr};
    CStreamLink m_link;

    mutable std::mutex m_mutex;
    ServerSettings m_settings;
    Area m_area;
    std::vector<int> m_newClients;

    // Server thread only.
    _rfbScreenInfo* m_screen = nullptr;
    _rfbClientRec* m_client = nullptr;
    std::vector<std::uint32_t> m_fb;
    std::int64_t m_lastWindowCheckMs = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace kvvnc
