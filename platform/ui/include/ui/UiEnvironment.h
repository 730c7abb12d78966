#pragma once
// Process set-up the window layer needs before GTK starts.
#include "ui/KVUiExport.h"

// Selects the X11 back end of GDK: the suite positions, shapes and raises its
// windows itself, which Wayland does not allow.
// Keeps GDK away from OpenGL (GDK_GL=disable, unless the user has set
// GDK_GL): on opening the display GDK would otherwise load the GL driver to
// pick visuals fit for GL, and with Mesa's software driver that maps its
// shader compiler, some 40 MiB resident, into every program, while the
// suite's windows draw with cairo. GDK then makes no GL context in the
// process; a window that renders with GL makes its own (GLX, as wxGLCanvas
// does) when it opens, and the driver loads then. Once GTK has started the
// variable is taken away again, so that the programs the suite starts see
// the environment the user gave.
// Must run before the first GTK call; the skin library does it when it is
// loaded.
KVUI_API void PrepareUiEnvironment();
