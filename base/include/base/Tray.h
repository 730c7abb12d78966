#pragma once
// The notification-area icon of the main window and the plug-ins. This class
// builds the icon records; the window layer derives from it and hands them to
// the desktop's tray (the base library links no window toolkit). Clicks on an
// icon reach the notify window as its callback message, posted on the
// user-interface thread. Used from the thread that owns the window.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/KVBaseExport.h"

// The window that receives the callback message: the window layer's own
// handle, opaque here.
using TrayWindow = void*;

// What one call hands to the desktop's tray.
struct TrayIconRecord {
    // Which of the fields below the call sets.
    enum Flags : std::uint32_t { Message = 0x1, Icon = 0x2, Tip = 0x4 };
    // The longest tip the tray shows, in characters (its record holds 64
    // with the NUL).
    static constexpr std::size_t kMaxTip = 63;

    TrayWindow window = nullptr;
    int id = 0;
    std::uint32_t flags = 0;
    int callbackMessage = 0;
    int iconResourceId = 0;
    std::wstring tip;
};

enum class TrayCommand { Add, Modify, Delete };

class KVBASE_API CTray {
public:
    explicit CTray(TrayWindow window = nullptr, int callbackMessage = 0);
    virtual ~CTray();
    CTray(const CTray&) = delete;
    CTray& operator=(const CTray&) = delete;

    void SetNotifyWindow(TrayWindow window, int callbackMessage);

    // Adds icon id, its picture the icon resource with the same id. Non-zero
    // on success.
    int Add(int id, const wchar_t* tip);
    // An icon resource id of 0 keeps the picture, a null tip keeps the tip.
    int Modify(int id, int iconResourceId, const wchar_t* tip);
    // 0 without asking the tray when no window is set.
    int Delete(int id);

protected:
    // The desktop's side: show, change or remove the icon the record names.
    // Returns non-zero on success.
    virtual int NotifyIcon(TrayCommand command, const TrayIconRecord& record) = 0;

private:
    int DoAddModify(int id, const wchar_t* tip, int iconResourceId, TrayCommand command);

    TrayWindow m_window;
    int m_callbackMessage;
};
