/*
 * Keeps one wxTaskBarIcon per tray id and carries out add, modify and delete commands on it.
 * NotifyIcon fills and clears three maps under the same id, for the icon, its last picture and its
 * last tip, so that a record bringing only one half is completed from what is stored. Mouse events
 * go the other way, as queued kvEVT_TRAY events to the window of the record that created the icon.
 */
#include "ui/WxTray.h"

#include <wx/bmpbndl.h>
#include <wx/icon.h>
#include <wx/taskbar.h>
#include <wx/window.h>

wxDEFINE_EVENT(kvEVT_TRAY, wxCommandEvent);

CWxTray::CWxTray(IconLookup lookup, TrayWindow window, int callbackMessage)
    : CTray(window, callbackMessage), m_lookup(std::move(lookup))
{
}

CWxTray::~CWxTray()
{
    for (auto& [id, icon] : m_icons)
        icon->RemoveIcon();
}

bool CWxTray::IsShown(int id) const
{
    auto it = m_icons.find(id);
    return it != m_icons.end() && it->second->IsIconInstalled();
}

wxString CWxTray::GetTip(int id) const
{
    auto it = m_tips.find(id);
    return it != m_tips.end() ? it->second : wxString();
}

int CWxTray::NotifyIcon(TrayCommand command, const TrayIconRecord& record)
{
    if (command == TrayCommand::Delete) {
        auto it = m_icons.find(record.id);
        if (it == m_icons.end())
            return 0;
        it->second->RemoveIcon();
        m_icons.erase(it);
        m_pictures.erase(record.id);
        m_tips.erase(record.id);
        return 1;
    }
    auto it = m_icons.find(record.id);
    if (it == m_icons.end()) {
        // Only an unknown id fails here. Adding an id that already exists falls through and
        // updates its icon as a modify does.
        if (command == TrayCommand::Modify)
            return 0;
        auto icon = std::make_unique<wxTaskBarIcon>();
        auto* window = static_cast<wxWindow*>(record.window);
        // Copied because the handlers outlive the record. They are bound once, so a later record
        // with another window or message does not redirect them.
        const int id = record.id;
        const int message = record.callbackMessage;
        auto post = [window, id, message](int mouse) {
            if (!window || message == 0)
                return;
            auto* ev = new wxCommandEvent(kvEVT_TRAY, message);
            ev->SetInt(mouse);
            ev->SetExtraLong(id);
            // QueueEvent takes ownership of ev and delivers it from the event loop, after the
            // icon's own mouse handler has returned.
            window->GetEventHandler()->QueueEvent(ev);
        };
        icon->Bind(wxEVT_TASKBAR_LEFT_DOWN, [post](wxTaskBarIconEvent&) { post(TRAY_LBUTTONDOWN); });
        icon->Bind(wxEVT_TASKBAR_LEFT_UP, [post](wxTaskBarIconEvent&) { post(TRAY_LBUTTONUP); });
        icon->Bind(wxEVT_TASKBAR_LEFT_DCLICK, [post](wxTaskBarIconEvent&) { post(TRAY_LBUTTONDBLCLK); });
        icon->Bind(wxEVT_TASKBAR_RIGHT_DOWN, [post](wxTaskBarIconEvent&) { post(TRAY_RBUTTONDOWN); });
        icon->Bind(wxEVT_TASKBAR_RIGHT_UP, [post](wxTaskBarIconEvent&) { post(TRAY_RBUTTONUP); });
        it = m_icons.emplace(record.id, std::move(icon)).first;
    }
    if ((record.flags & TrayIconRecord::Icon) && m_lookup) {
        wxImage img = m_lookup(record.iconResourceId);
        // A failed lookup leaves the previous picture in place.
        if (img.IsOk())
            m_pictures[record.id] = img;
    }
    wxImage picture = m_pictures.count(record.id) ? m_pictures[record.id] : wxImage();
    if (!picture.IsOk()) {
        // The tray shows nothing without a picture; a plain square keeps the
        // icon visible until the program gives one.
        picture = wxImage(16, 16);
        picture.SetRGB(wxRect(0, 0, 16, 16), 43, 92, 176);
    }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(picture));
    // The desktop's icon takes picture and tip in one call: a record without
    // a tip hands over the one the icon has.
    if (record.flags & TrayIconRecord::Tip)
        m_tips[record.id] = wxString(record.tip);
    // An icon that never had a tip gets an empty one here. If SetIcon fails the entry stays, so a
    // later modify still finds it.
    return it->second->SetIcon(wxBitmapBundle(icon), m_tips[record.id]) ? 1 : 0;
}
