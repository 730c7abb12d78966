#pragma once
// What the board engine asks of the window that shows it. The window
// implements it (a fake does in tests); every call comes on the engine's
// thread, which is the window's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBTypes.h"

// The clipboard formats the board pastes, by name.
inline constexpr char kClipText[] = "CF_TEXT";
inline constexpr char kClipBitmap[] = "CF_BITMAP";
inline constexpr char kClipShape[] = "ShapeObjFormatData";

struct WBClipData {
    std::string text;                 // CF_TEXT: ANSI code page
    CWBBitmap bitmap;                 // CF_BITMAP
    std::vector<std::uint8_t> bytes;  // ShapeObjFormatData: one record
};

class IWBCanvas {
public:
    virtual ~IWBCanvas() = default;

    // One command block for the other members, handed on synchronously.
    virtual void SendWBData(const std::uint8_t* data, std::size_t length) = 0;
    // The local user may draw and lead the view.
    virtual bool CanDraw() = 0;

    // bar 0 horizontal, 1 vertical.
    virtual int GetScrollPos(int bar) = 0;
    // With redraw; clamped by the window to its range.
    virtual void SetScrollPos(int bar, int position) = 0;
    virtual void SetScrollRanges(int horizontalMax, int verticalMax) = 0;
    virtual void GetClientSize(int& width, int& height) = 0;
    // The screen area, for keeping moved shapes reachable.
    virtual WBRect GetDesktopRect() = 0;
    // The window repaints now: it calls CWBImpl::PaintTo with its context.
    virtual void Paint() = 0;

    // The text box: typed text becomes a shape (the window calls the page's
    // AddText), hiding ends the entry, pasted text is placed at the client
    // origin and committed as if typed.
    virtual void CommitText() = 0;
    virtual void HideTextBox() = 0;
    virtual void PasteText(const std::wstring& text) = 0;

    // The page bar: numbers from 1.
    virtual void SetPageCount(int count) = 0;
    virtual void SetCurrentPage(int number) = 0;
    // The page tree's nodes changed (CWBImpl::Tree).
    virtual void TreeChanged() = 0;
    // Locked: drawing, the tool bar (told its locked state), the page tree,
    // the page bar and the colour bar disabled, the screen-area selector
    // hidden; unlocked: all enabled again.
    virtual void SetLocked(bool locked) = 0;
    virtual void MessageBox(const std::wstring& text, const std::wstring& title) = 0;

    // The formats offered, in the clipboard's order; false when the
    // clipboard cannot be opened.
    virtual bool GetClipboardFormats(std::vector<std::string>& formats) = 0;
    virtual bool ReadClipboard(const std::string& format, WBClipData& data) = 0;
    // Empties the clipboard and puts one format on it.
    virtual bool WriteClipboard(const std::string& format, const std::vector<std::uint8_t>& bytes) = 0;
};

// Client and page coordinates of a canvas: a page point is the client point
// plus the scroll positions. A null canvas changes nothing.
inline void ClientToPage(IWBCanvas* canvas, WBPoint& p)
{
    if (canvas) {
        p.x = WrapAdd(p.x, canvas->GetScrollPos(0));
        p.y = WrapAdd(p.y, canvas->GetScrollPos(1));
    }
}
inline void PageToClient(IWBCanvas* canvas, WBPoint& p)
{
    if (canvas) {
        p.x = WrapSub(p.x, canvas->GetScrollPos(0));
        p.y = WrapSub(p.y, canvas->GetScrollPos(1));
    }
}
inline void RectClientToPage(IWBCanvas* canvas, WBRect& r)
{
    WBPoint a{r.left, r.top}, b{r.right, r.bottom};
    ClientToPage(canvas, a);
    ClientToPage(canvas, b);
    r = {a.x, a.y, b.x, b.y};
}
inline void RectPageToClient(IWBCanvas* canvas, WBRect& r)
{
    WBPoint a{r.left, r.top}, b{r.right, r.bottom};
    PageToClient(canvas, a);
    PageToClient(canvas, b);
    r = {a.x, a.y, b.x, b.y};
}
