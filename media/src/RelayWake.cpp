#include "media/RelayWake.h"

#include "base/Event.h"

CEvent& MediaRelayEvent()
{
    // Never destroyed: sessions may wake the relay while the process exits.
    static CEvent* event = new CEvent(false);
    return *event;
}

void WakeMediaRelay() { MediaRelayEvent().Set(); }
