#pragma once
// The tray icon of the desktop, behind the base library's CTray: one
// wxTaskBarIcon per icon id. A click on an icon is posted to the notify
// window (a wxWindow*) as a TrayEvent whose id is the callback message, with
// the mouse message of the click (TRAY_LBUTTONUP...) as its int and the icon
// id as its extra long, as the tray's callback message carried them.
//
// Threads: user-interface thread only.
#include <functional>
#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/image.h>

#include "base/Tray.h"

class wxTaskBarIcon;

wxDECLARE_EVENT(kvEVT_TRAY, wxCommandEvent);

enum : int {
    TRAY_MOUSEMOVE = 0x0200,
    TRAY_LBUTTONDOWN = 0x0201,
    TRAY_LBUTTONUP = 0x0202,
    TRAY_LBUTTONDBLCLK = 0x0203,
    TRAY_RBUTTONDOWN = 0x0204,
    TRAY_RBUTTONUP = 0x0205,
};

class CWxTray : public CTray {
public:
    // Finds the picture of an icon resource id (for example the skin's
    // command image of that id).
    using IconLookup = std::function<wxImage(int resourceId)>;

    explicit CWxTray(IconLookup lookup, TrayWindow window = nullptr, int callbackMessage = 0);
    ~CWxTray() override;

    bool IsShown(int id) const;
    // The tip the icon shows now (empty for an unknown icon).
    wxString GetTip(int id) const;

protected:
    int NotifyIcon(TrayCommand command, const TrayIconRecord& record) override;

private:
    IconLookup m_lookup;
    std::map<int, std::unique_ptr<wxTaskBarIcon>> m_icons;
    std::map<int, wxImage> m_pictures;
    // The tip each icon shows: a modify without a tip keeps it.
    std::map<int, wxString> m_tips;
};
