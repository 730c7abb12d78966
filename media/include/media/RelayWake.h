#pragma once
// The local relay's thread sleeps (at most 1 ms at a time) while a whole round
// of sending passes transmitted nothing. Whatever hands it new work wakes it
// at once: a frame submitted to a session, an acknowledgement that frees
// window space or ends a frame, an endpoint or channel registered with a
// relay part. Without a relay the wake-up is a no-op.
//
// Threads: any thread.
class CEvent;

void WakeMediaRelay();
// The auto-reset event the relay thread waits on.
CEvent& MediaRelayEvent();
