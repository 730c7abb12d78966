#pragma once
// What the display tests of the skin library share: the GUI started once per
// test program on the X server (Xvfb under ./test.sh), a window manager when
// the display has none, one test program on the screen at a time, waiting
// for a condition while the event loop runs, and reference pictures.
#include <functional>
#include <string>

#include <wx/image.h>

bool WindowManagerRunning();
// Runs the event loop until done() holds or the time is up; returns done().
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Lets the event loop run for a while (for the window manager and X).
void Settle(int ms = 300);
// Compares a screenshot with the reference picture of that name in the test
// data folder; with KV_UPDATE_REFERENCE set, writes the reference instead.
// The screenshot is saved beside the test as <name>.actual.png.
void ExpectMatchesReference(const wxImage& shot, const std::string& name);
