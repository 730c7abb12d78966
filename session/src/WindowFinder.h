#pragma once
// The finder's view of the X display: the top-level window under the
// pointer (the application's client window, below the window manager's
// frame), its title or else its class, and where it is. Over the toolkit's
// display connection, on the user-interface thread.
#include <cstdint>
#include <string>

#include "ui/WinTypes.h"

namespace windowfinder {

// 0 when the pointer is over the root or nothing can be read.
std::uint64_t TopLevelUnderPointer();
// The client window that holds window (itself when it is one).
std::uint64_t ClientOf(std::uint64_t window);
// _NET_WM_NAME, else WM_NAME, else the class of WM_CLASS (UTF-8); at most
// 512 characters.
std::string TitleOrClass(std::uint64_t window);
bool ScreenRectOf(std::uint64_t window, CRect& rect);

}  // namespace windowfinder
