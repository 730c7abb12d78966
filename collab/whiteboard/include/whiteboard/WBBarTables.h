#pragma once
// The tables behind the whiteboard's bars, without a window: the drawing
// tool buttons, the zoom menu, the colour swatches, and the lock button's
// rule. The bar windows lay them out and hand presses to these.
//
// Engine thread (the window's).
#include <vector>

#include "whiteboard/WBTypes.h"

class CWBImpl;

struct WBToolButton {
    int control;
    const wchar_t* tip;
    int icon;
    int tool;
    bool widthEnabled;  // the line-width button 1622
    bool fontEnabled;   // the font button 249
};
// The ten tool buttons, in the order they are unchecked.
KVWB_API const std::vector<WBToolButton>& WBToolButtons();
// The entry for that tool, or null.
KVWB_API const WBToolButton* WBToolButtonOfTool(int tool);

enum WBZoomAction { kZoomSeparator, kZoomFitPage, kZoomFitWidth, kZoomFactor };
struct WBZoomItem {
    int command;
    const wchar_t* text;
    WBZoomAction action;
    float factor;
};
KVWB_API const std::vector<WBZoomItem>& WBZoomMenu();
// Carries out a zoom menu command; false for one not in the menu.
KVWB_API bool ApplyZoomCommand(CWBImpl& board, int command);

struct WBSwatch {
    int control;
    WBColor color;
    int row;
    int column;
};
KVWB_API const std::vector<WBSwatch>& WBSwatches();

// The lock button: only a user who may lead flips it and tells the other
// boards (command 19); the own board stays usable. True when it flipped.
KVWB_API bool PressLockButton(CWBImpl& board, bool& locked);
// The lock button's icon for the state.
inline int LockIcon(bool locked)
{
    return locked ? 15 : 14;
}
