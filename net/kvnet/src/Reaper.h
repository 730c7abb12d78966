#pragma once
// Finishes the Release of an endpoint that was released from inside one of its
// own notify calls: that thread cannot wait for itself, so the waiting and the
// destruction happen here, on a thread of the library, once the call returned.
#include <functional>

namespace kvnet::internal {

// Runs finish (wait for the endpoint's thread, destroy it) on the reaper
// thread. Every deferred release has finished when the library is unloaded.
void DeferRelease(std::function<void()> finish);

}  // namespace kvnet::internal
