/*
 * Puts the sharing server behind the IWinVNCDll interface and exports the functions that create it
 * and recognise its start data. Setters only change the server's settings under its lock, and the
 * server thread applies them at its next refresh. Outgoing bytes go to the notify object, and
 * incoming ones are passed on through OnData.
 */
#include "WinVNCImpl.h"

#include <cstring>
#include <new>

#include "VncServer.h"
#include "X11Screen.h"

namespace kvvnc {
namespace {

class CWinVNCImpl final : public IWinVNCDll {
public:
    // notify is kept as a bare pointer in the send function, so it must outlive this object.
    CWinVNCImpl(IWinVNCDllNotify* notify, std::unique_ptr<IScreenSource> source, std::unique_ptr<IInputSink> input)
        : m_server([notify](const void* d, int n) { notify->OnServerData(d, n); }, std::move(source), std::move(input))
    {
    }

    bool Start() { return m_server.Start(); }

    // The object deletes itself, so it has to come from new, and the caller's pointer is dead
    // afterwards.
    void Release() override { delete this; }

    // len carries the buffer's size in and the number of bytes written out. A null or too small
    // buffer gets 0 and nothing is copied; the start data needs 17 bytes.
    void GetInitData(void* buffer, int* len) override
    {
        if (!len)
            return;
        const auto data = m_server.InitData();
        if (!buffer || *len < static_cast<int>(data.size())) {
            *len = 0;
            return;
        }
        std::memcpy(buffer, data.data(), data.size());
        *len = static_cast<int>(data.size());
    }

    void OnData(const void* data, int len) override { m_server.OnData(data, len); }
    bool IsWindowShare() override { return m_server.Settings().windowShare; }
    void SetWindowShare(bool on) override
    {
        m_server.Change([on](ServerSettings& s) { s.windowShare = on; });
    }
    // The region is stored as edges, not as a size, and is not checked here; Resolve turns it into
    // width and height and clips it.
    void SetRegion(int left, int top, int right, int bottom) override
    {
        m_server.Change([&](ServerSettings& s) { s.region = VncRect{left, top, right, bottom}; });
    }
    void SetShareWindow(VncWindow window) override
    {
        m_server.Change([window](ServerSettings& s) { s.window = window; });
    }
    VncWindow GetShareWindow() override { return m_server.Settings().window; }
    VncRect GetRegion() override { return m_server.Settings().region; }
    // The three share modes are independent flags, and setting one does not clear the others.
    // Resolve decides which one counts.
    void SetFullScreen(bool on) override
    {
        m_server.Change([on](ServerSettings& s) { s.fullScreen = on; });
    }
    bool IsFullScreen() override { return m_server.Settings().fullScreen; }
    void SetRegionShare(bool on) override
    {
        m_server.Change([on](ServerSettings& s) { s.regionShare = on; });
    }
    bool IsRegionShare() override { return m_server.Settings().regionShare; }
    void SetQuality(int level) override
    {
        // A level out of range is ignored and the previous one stays in force.
        if (level < 0 || level > 9)
            return;
        m_server.Change([level](ServerSettings& s) { s.quality = level; });
    }
    int GetQuality() override { return m_server.Settings().quality; }
    void SetRemoteControl(bool on) override
    {
        m_server.Change([on](ServerSettings& s) { s.remoteControl = on; });
    }
    void Accept() override { m_server.Accept(); }

private:
    CVncServer m_server;
};

}  // namespace

// Takes ownership of source and input. The input may be null, since the hooks test for it, but
// notify and source are required.
IWinVNCDll* CreateWinVNCWith(IWinVNCDllNotify* notify, std::unique_ptr<IScreenSource> source,
                             std::unique_ptr<IInputSink> input)
{
    if (!notify || !source)
        return nullptr;
    auto* impl = new (std::nothrow) CWinVNCImpl(notify, std::move(source), std::move(input));
    if (impl && !impl->Start()) {
        // Deleting is fine after a failed start, because the server's destructor checks for a
        // thread and a screen before using them.
        delete impl;
        return nullptr;
    }
    return impl;
}

}  // namespace kvvnc

extern "C" KVVNC_API IWinVNCDll* CreateWinVNCImpl(IWinVNCDllNotify* notify)
{
    return kvvnc::CreateWinVNCWith(notify, kvvnc::OpenX11Screen(), kvvnc::OpenX11Input());
}

// Accepts exactly 17 bytes with the right head and a password that is not empty; width and height
// are not judged.
extern "C" KVVNC_API bool IsVncInitData(const void* data, int len)
{
    kvvnc::InitData d;
    return len > 0 && kvvnc::ParseInitData(data, static_cast<std::size_t>(len), d);
}
