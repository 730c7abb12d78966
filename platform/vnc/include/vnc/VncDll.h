#pragma once
// The VNC server and viewer behind desktop sharing. Both speak RFB to each
// other as an opaque byte stream that the host carries over its channel: the
// server's output comes out of IWinVNCDllNotify::OnServerData and goes into
// the viewer's OnData, the viewer's output comes out of
// IVNCViewerDllNotify::OnViewerData and goes into the server's OnData.
//
// The start data (GetInitData) travels to the viewer through the host's
// command server only: it holds the share's one-time VNC password.
//
// Threads: the interfaces are called on the host's window thread, except
// OnData of both, which the channel's threads call. The notify slots run on
// the layer's own threads (OnViewerClosed on the window thread).
#include <cstdint>

#include "interfaces/KVExport.h"

#define KVVNC_API __attribute__((visibility("default")))

struct VncRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// An X window id.
using VncWindow = std::uint64_t;

class KV_INTERFACE IWinVNCDllNotify {
public:
    virtual void OnServerData(const void* data, int len) = 0;

protected:
    virtual ~IWinVNCDllNotify() = default;
};

class KV_INTERFACE IWinVNCDll {
public:
    virtual void Release() = 0;
    // Copies the start data into buffer; len holds the buffer's size on entry
    // and the data's length on return (0 when it does not fit).
    virtual void GetInitData(void* buffer, int* len) = 0;
    virtual void OnData(const void* data, int len) = 0;
    virtual bool IsWindowShare() = 0;
    virtual void SetWindowShare(bool on) = 0;
    virtual void SetRegion(int left, int top, int right, int bottom) = 0;
    virtual void SetShareWindow(VncWindow window) = 0;
    virtual VncWindow GetShareWindow() = 0;
    virtual VncRect GetRegion() = 0;
    virtual void SetFullScreen(bool on) = 0;
    virtual bool IsFullScreen() = 0;
    virtual void SetRegionShare(bool on) = 0;
    virtual bool IsRegionShare() = 0;
    // 6 good, 3 normal, 1 poor; the server applies it whatever a viewer asks.
    virtual void SetQuality(int level) = 0;
    virtual int GetQuality() = 0;
    // Off: every pointer and key event of the viewer is dropped here.
    virtual void SetRemoteControl(bool on) = 0;
    // The peer accepted the share: until then nothing that comes from the
    // channel reaches the server.
    virtual void Accept() = 0;

protected:
    virtual ~IWinVNCDll() = default;
};

class KV_INTERFACE IVNCViewerDllNotify {
public:
    virtual void OnViewerClosed() = 0;
    virtual void OnViewerData(const void* data, int len) = 0;

protected:
    virtual ~IVNCViewerDllNotify() = default;
};

class KV_INTERFACE IVNCViewerDll {
public:
    virtual void Release() = 0;
    // The first call carries the start data, the later ones the stream.
    virtual void OnData(const void* data, int len) = 0;
    // The link came back: a new connection replaces the old one.
    virtual void Resume() = 0;
    virtual void SetViewOnly(bool on) = 0;

protected:
    virtual ~IVNCViewerDll() = default;
};

// Shares the X display of the process (DISPLAY). Null when it cannot be
// opened or the server cannot start.
extern "C" KVVNC_API IWinVNCDll* CreateWinVNCImpl(IWinVNCDllNotify* notify);
// On the window thread of a wx program; the viewer window opens once the
// server has answered.
extern "C" KVVNC_API IVNCViewerDll* CreateVNCViewerImpl(IVNCViewerDllNotify* notify);
// Whether data is start data of this layer (tag and length).
extern "C" KVVNC_API bool IsVncInitData(const void* data, int len);

// The three entries as a host that loads the layer only when a share or a
// view starts finds them (the layer brings libvncserver, libvncclient and
// what they pull in).
using WinVNCEntry = IWinVNCDll* (*)(IWinVNCDllNotify* notify);
using VNCViewerEntry = IVNCViewerDll* (*)(IVNCViewerDllNotify* notify);
using VncInitDataEntry = bool (*)(const void* data, int len);
constexpr const char* kWinVNCEntry = "CreateWinVNCImpl";
constexpr const char* kVNCViewerEntry = "CreateVNCViewerImpl";
constexpr const char* kVncInitDataEntry = "IsVncInitData";
constexpr const char* kVncLibrary = "libKVVnc.so";
