/*
 * Turns requests to add, change or remove a tray icon into a TrayIconRecord and returns what
 * NotifyIcon answers for it. The stored window goes into each record; the stored callback message
 * goes into those for adding and changing.
 */
#include "base/Tray.h"

#include <algorithm>
#include <cwchar>

CTray::CTray(TrayWindow window, int callbackMessage) : m_window(window), m_callbackMessage(callbackMessage) {}

CTray::~CTray() = default;

void CTray::SetNotifyWindow(TrayWindow window, int callbackMessage)
{
    m_window = window;
    m_callbackMessage = callbackMessage;
}

int CTray::Add(int id, const wchar_t* tip)
{
    // The id doubles as the icon's resource id: Add(5, tip) shows resource 5, while id 0 leaves
    // the Icon flag unset.
    return DoAddModify(id, tip, id, TrayCommand::Add);
}

int CTray::Modify(int id, int iconResourceId, const wchar_t* tip)
{
    return DoAddModify(id, tip, iconResourceId, TrayCommand::Modify);
}

int CTray::Delete(int id)
{
    if (!m_window)
        return 0;
    TrayIconRecord rec;
    rec.window = m_window;
    rec.id = id;
    return NotifyIcon(TrayCommand::Delete, rec);
}

int CTray::DoAddModify(int id, const wchar_t* tip, int iconResourceId, TrayCommand command)
{
    TrayIconRecord rec;
    rec.window = m_window;
    rec.id = id;
    rec.flags = TrayIconRecord::Message;
    rec.callbackMessage = m_callbackMessage;
    if (iconResourceId != 0) {
        rec.flags |= TrayIconRecord::Icon;
        rec.iconResourceId = iconResourceId;
    }
    if (tip) {
        rec.flags |= TrayIconRecord::Tip;
        rec.tip.assign(tip, std::min(std::wcslen(tip), TrayIconRecord::kMaxTip));
    }
    return NotifyIcon(command, rec);
}
