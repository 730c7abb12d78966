#pragma once
// What the display tests of the skin library add to the shared display
// fixture: the GUI started with the BlueStreak skin loaded, and reference
// pictures from the skin's test data folder.
#include <string>

#include <wx/image.h>

#include "uitest/DisplayTest.h"

using kvtest::Settled;
using kvtest::WaitUntil;
using kvtest::WindowManagerRunning;

// With KV_UPDATE_REFERENCE set, writes the reference instead. The
// screenshot is saved beside the test as <name>.actual.png.
void ExpectMatchesReference(const wxImage& shot, const std::string& name);
