/*
 * Holds the fixed tables behind the tool buttons, the zoom menu and the colour swatches, with two
 * functions that turn a command or a button press into calls on the board. Each table is built on
 * the first call of its function and lives until the program ends, so references and pointers into
 * it stay valid. The tables only describe the bars; the action happens in ApplyZoomCommand and
 * PressLockButton.
 */
#include "whiteboard/WBBarTables.h"

#include "whiteboard/WBImpl.h"
#include "whiteboard/WBInput.h"

const std::vector<WBToolButton>& WBToolButtons()
{
    static const std::vector<WBToolButton> buttons = {
        {1621, L"选择", 0, kToolSelect, true, true},    {1620, L"删除", 2, kToolEraser, false, false},
        {1619, L"输入文字", 9, kToolText, false, true}, {1611, L"荧光笔", 3, kToolMarker, true, false},
        {1617, L"画笔", 1, kToolPen, true, false},      {1618, L"直线", 4, kToolLine, true, false},
        {1604, L"矩形", 6, kToolRect, true, false},     {215, L"实心矩形", 7, kToolFilledRect, true, false},
        {221, L"椭圆", 5, kToolEllipse, true, false},   {219, L"实心椭圆", 8, kToolFilledEllipse, true, false},
    };
    return buttons;
}

// Searches the table in order and gives null for a tool without a button, so callers must test the
// result.
const WBToolButton* WBToolButtonOfTool(int tool)
{
    for (const WBToolButton& b : WBToolButtons())
        if (b.tool == tool)
            return &b;
    return nullptr;
}

const std::vector<WBZoomItem>& WBZoomMenu()
{
    static const std::vector<WBZoomItem> items = {
        {1001, L"适合查看器", kZoomFitPage, 0.0f},
        {1000, L"适合宽度", kZoomFitWidth, 0.0f},
        {0, L"", kZoomSeparator, 0.0f},
        {1002, L"%400", kZoomFactor, 4.0f},
        {1003, L"%200", kZoomFactor, 2.0f},
        {1004, L"%150", kZoomFactor, 1.5f},
        {1005, L"%125", kZoomFactor, 1.25f},
        {1006, L"%100", kZoomFactor, 1.0f},
        {0, L"", kZoomSeparator, 0.0f},
        {1007, L"%75", kZoomFactor, 0.75f},
        {1008, L"%50", kZoomFactor, 0.5f},
        {1009, L"%25", kZoomFactor, 0.25f},
        {1010, L"%10", kZoomFactor, 0.1f},
    };
    return items;
}

bool ApplyZoomCommand(CWBImpl& board, int command)
{
    for (const WBZoomItem& it : WBZoomMenu()) {
        // Separators share the command 0. Without the test on the action, a command of 0 would
        // match one and zoom by its factor 0.0.
        if (it.command != command || it.action == kZoomSeparator)
            continue;
        // The factor counts only for kZoomFactor rows: command 1004 ends in ZoomDocument(1.5f),
        // while the 0.0 of the two fit rows is not read.
        if (it.action == kZoomFitPage)
            board.FitDocumentPage();
        else if (it.action == kZoomFitWidth)
            board.FitDocumentWidth();
        else
            board.ZoomDocument(it.factor);
        return true;
    }
    return false;
}

const std::vector<WBSwatch>& WBSwatches()
{
    static const std::vector<WBSwatch> swatches = {
        {1588, 0xFFFFFF, 0, 0}, {1589, 0x0000FF, 0, 1}, {1590, 0xFF0000, 0, 2}, {1587, 0x000000, 0, 3},
        {1602, 0x008000, 0, 4}, {1600, 0xFF00FF, 0, 5}, {1598, 0xFF80FF, 0, 6}, {1596, 0xFF8000, 0, 7},
        {1594, 0x80FF80, 0, 8}, {1607, 0x008080, 1, 0}, {1591, 0x808080, 1, 1}, {1593, 0x8080FF, 1, 2},
        {1595, 0xFFFF80, 1, 3}, {1597, 0xC08000, 1, 4}, {1599, 0xC08080, 1, 5}, {1601, 0x4080FF, 1, 6},
        {1603, 0x00FFFF, 1, 7}, {1592, 0xC0C0C0, 1, 8},
    };
    return swatches;
}

// Flips the caller's flag and sends the new state. When the canvas may not draw, the flag stays as
// it was and nothing is sent.
bool PressLockButton(CWBImpl& board, bool& locked)
{
    if (!board.Canvas().CanDraw())
        return false;
    locked = !locked;
    board.SendLock(locked);
    return true;
}
