/*
 * Posts a window message as a queued wxCommandEvent: the event id carries the message, the int
 * wParam, the extra long lParam.
 */
#include "uibase/WindowMessage.h"

wxDEFINE_EVENT(EVT_WINDOW_MESSAGE, wxCommandEvent);

void PostWindowMessage(wxWindow* target, UINT message, long wParam, long lParam)
{
    if (!target)
        return;
    auto* ev = new wxCommandEvent(EVT_WINDOW_MESSAGE, static_cast<int>(message));
    ev->SetInt(static_cast<int>(wParam));
    ev->SetExtraLong(lParam);
    ev->SetEventObject(target);
    target->GetEventHandler()->QueueEvent(ev);
}
