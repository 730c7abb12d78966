#pragma once
// The test hooks as the layer's calls see them. Any thread.
#include <string_view>

// Counts a call of the SDK function and tells whether it is to fail.
bool CardCallFails(std::string_view function);
bool CardFreeRunning();
// Takes the channel's start-between-keys request, if any.
bool TakeStartBetweenKeys(int channel);
