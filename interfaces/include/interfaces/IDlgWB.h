#pragma once
// The shared whiteboard window a host places in its own window: the vodozad
// room in a cell of its layout, the one-to-one session in its whiteboard
// window. The host feeds it every command block it receives and sends every
// block it produces; the blocks are opaque to the host.
//
// Threads: OnWBData from any thread (the block is queued and applied on the
// window's thread); every other slot of both interfaces on the host's
// user-interface thread.
#include <string>

#include "interfaces/KVExport.h"
#include "interfaces/PluginExport.h"

class CTMWndChild;
class wxKeyEvent;

class KV_INTERFACE IDlgWBNotify {
public:
    // One block for the other members; valid during the call only.
    virtual void SendWBData(const char* data, int length) = 0;
    // Whether the local user may lead the board (view changes, lock).
    virtual bool CanDraw() = 0;

protected:
    ~IDlgWBNotify() = default;
};

class KV_INTERFACE IDlgWB {
public:
    // Ends the window; also the layout child's ReleaseConnections.
    virtual void Release() = 0;
    virtual void OnWBData(const char* data, int length) = 0;
    virtual CTMWndChild* GetTMWnd() = 0;
    // A key of the host's window; the board acts on key-down only.
    virtual void PreTranslateKey(wxKeyEvent& event) = 0;
    // Locks or unlocks the board's user interface; nothing is sent.
    virtual void LockBoard(bool lock) = 0;
    // A document or picture into the board; type is the extension.
    virtual void OpenDocument(const std::wstring& path, const std::wstring& type, const std::wstring& title) = 0;
    virtual wxWindow* GetWnd() = 0;

protected:
    ~IDlgWB() = default;
};

// The full-screen button's request to the host: a wxCommandEvent of this
// type with id 1357, queued to the window's parent (bind it as
// wxEventTypeTag<wxCommandEvent>(wxEVT_WB_FULLSCREEN)).
extern KVPLUGIN_API const int wxEVT_WB_FULLSCREEN;
inline constexpr int kWBFullScreenId = 1357;

// Null when the window cannot be made.
KVPLUGIN_API IDlgWB* CreateDlgWB(IDlgWBNotify& notify, wxWindow* parent);
