#pragma once
// Real input for the display tests, through the X server's test extension:
// the pointer moves and the left button goes down and up as a user's would,
// so the toolkit's own event handling, grabs included, is what is tested.
// The close box of a window manager is a WM_DELETE_WINDOW message to the
// window. Kept apart from the test sources: the X headers' macros clash
// with the toolkit's names.
class wxWindow;

namespace yttest {

bool PointerAvailable();
void PointerTo(int x, int y);
void LeftButton(bool down);
// What the window manager sends when its close box is clicked.
void SendCloseBox(wxWindow* topLevel);

}  // namespace yttest
