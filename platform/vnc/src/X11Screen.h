#pragma once
// The X display as the VNC server's screen and input: pictures through the
// shared-memory extension, changed areas from XDamage, pointer and keys
// injected with XTest. A connection of its own, used on the server's thread.
#include <memory>

#include "ScreenSource.h"

namespace kvvnc {

// Null when the display cannot be opened or lacks XTest.
std::unique_ptr<IScreenSource> OpenX11Screen(const char* display = nullptr);
std::unique_ptr<IInputSink> OpenX11Input(const char* display = nullptr);

}  // namespace kvvnc
