#pragma once
// Process set-up the window layer needs before GTK starts.
#include "ui/KVUiExport.h"

// Selects the X11 back end of GDK: the suite positions, shapes and raises its
// windows itself, which Wayland does not allow. Must run before the first GTK
// call; the skin library does it when it is loaded.
KVUI_API void PrepareUiEnvironment();
