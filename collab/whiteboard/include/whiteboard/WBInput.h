#pragma once
// What the user does on a board canvas, without a window: the drawing tools
// and their cursors, presses, moves and releases with the selection, eraser
// and pointer, the previews while dragging, typing text shapes, scrolling,
// the keyboard shortcuts, the context menu and inserting pictures. The
// window feeds it its mouse and key events in client coordinates (left Ctrl
// and left Shift read from the keyboard as the event arrives) and does what
// IWBInputHost asks; the changes go to the engine, which announces them.
//
// Engine thread (the window's).
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/RectTracker.h"
#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBTypes.h"

class CWBImpl;

enum WBTool : int {
    kToolPen = 1,
    kToolMarker = 2,
    kToolLine = 3,
    kToolRect = 4,
    kToolFilledRect = 5,
    kToolEllipse = 6,
    kToolFilledEllipse = 7,
    kToolText = 8,
    kToolSelect = 101,
    kToolEraser = 102,
};

// Cursor and picture resources of the board.
enum WBResource : int {
    kCursorSelect = 9001,
    kCursorEraser = 9005,
    kCursorText = 9009,
    kPointerBitmap = 9010,
    kCursorPen = 9003,
    kCursorFigure = 9012,
};

// Keys the board answers, as the window passes them: the letters upper-case.
enum WBKey : int { kKeyTab = 9, kKeySpace = 32, kKeyDelete = 127 };

// Commands of the context menu.
enum WBMenuCommand : int {
    kMenuOpen = 1720,
    kMenuSaveAs = 1719,
    kMenuSavePage = 1708,
    kMenuSaveAllPages = 1710,
    kMenuInsertPicture = 1716,
    kMenuShareDocument = 32772,
    kMenuCopy = 1717,
    kMenuPaste = 1718,
    kMenuDelete = 1714,
    kMenuDeleteAll = 1715,
    kMenuSelectNext = 1724,
    kMenuSelectAll = 1712,
    kMenuInvert = 1713,
    kMenuToolBar = 32779,
};

struct WBMenuItem {
    int id = 0;  // 0: a separator
    std::wstring text;
    bool enabled = true;
    bool checked = false;
};

// The files the board asks the user for.
enum class WBPathDialog { OpenBoard, SaveBoard, SavePageImage, SaveAllImages, InsertPicture, ShareDocument };

struct WBTextBox {
    bool visible = false;
    std::wstring text;
    WBRect client;  // where it stands now, in client coordinates
};

struct WBMouse {
    WBPoint client;
    bool leftButton = false;  // held during a move
    bool leftCtrl = false;
    bool leftShift = false;
};

class IWBInputHost {
public:
    // The mouse stays inside the client area until released.
    virtual void ConfineMouse(bool on) = 0;
    virtual void SetToolCursor(int cursorId) = 0;

    // The text box: where it is and what it holds; shown at rect, focused,
    // grown to its text when fit; moved with the view.
    virtual WBTextBox TextBox() = 0;
    virtual void ShowTextBox(const WBRect& client, const std::wstring& text, bool fit) = 0;
    virtual void HideTextBox() = 0;
    virtual void MoveTextBox(int dx, int dy) = 0;
    virtual void SetTextBoxStyle(const WBLogFont& font, WBColor color) = 0;

    // One drag-preview frame of the client size, copied to the window in
    // one step.
    virtual void ShowPreview(const CWBBitmap& frame) = 0;
    // The menu at the client point; the chosen command or 0.
    virtual int TrackMenu(const std::vector<WBMenuItem>& items, WBPoint client) = 0;
    // False when the user cancels.
    virtual bool AskPath(WBPathDialog kind, std::wstring& path) = 0;
    virtual void ShowMessage(const std::wstring& text, const std::wstring& title) = 0;
    // The wait cursor over the board while a board file loads or saves.
    virtual void SetBusy(bool busy) = 0;
    // The screen-area selector starts, or goes away.
    virtual void StartCapture() = 0;
    virtual void HideCapture() = 0;
    virtual bool IsToolBarShown() = 0;
    virtual void ToggleToolBar() = 0;

protected:
    ~IWBInputHost() = default;
};

class KVWB_API CWBInput {
public:
    static constexpr int kScrollStep = 100;
    // Pictures larger than this on a side are refused: their surface alone
    // would take gigabytes.
    static constexpr int kMaxPictureSide = 16384;
    // A board file that passes 256 MiB or holds a shape no block carries:
    // refused before it replaces the board.
    static constexpr wchar_t kBoardTooLarge[] = L"白板文件太大，无法与其他成员共享";

    CWBInput(CWBImpl& board, IWBInputHost& host);

    void SetTool(int tool);
    int Tool() const { return m_tool; }
    int ToolCursor() const { return m_toolCursor; }

    void LButtonDown(const WBMouse& m);
    void MouseMove(const WBMouse& m);
    void LButtonUp(const WBMouse& m);
    // The context menu at the point; the chosen command is carried out.
    void RButtonUp(const WBMouse& m);
    // True when the key did something.
    bool KeyDown(int key, bool leftCtrl, bool leftShift);
    // The pointer over the cursor shown (the window's set-cursor step):
    // the frame cursor's hit code over a selected shape, else -1.
    int TrackerHitAt(WBPoint client) const;

    // Scroll bar requests: 0 line up, 1 line down, 2 page up, 3 page down,
    // 4 thumb position, 5 thumb track (with thumb), others nothing.
    void ScrollRequest(int bar, int code, int thumb);
    void Wheel(bool towardsUser);
    // The view to position on bar, within range; the members follow when
    // the local user leads.
    void ScrollTo(int bar, int position);

    void StartEditText(std::uint32_t textId);
    void CommitText();
    // Pasted text, committed as if typed at the client origin.
    void PasteText(const std::wstring& text);

    void ShowPointer(bool show);

    std::vector<WBMenuItem> ContextMenu();
    void OnMenuCommand(int id, WBPoint client);

    void InsertPictureFile(int x, int y);
    void StartCapture();
    void OnCaptureDone(bool cancelled, CWBBitmap captured);
    void OpenBoardFile();
    void SaveBoardAs();
    void ShareDocument();

    // What a paint draws over the page: the rubber band while one is
    // dragged (client coordinates).
    bool RubberBand(WBRect& band) const;
    bool Dragging() const { return m_dragging; }
    std::uint32_t EditedText() const { return m_editedText; }
    const std::vector<WBPoint>& StrokePoints() const { return m_strokePoints; }
    // The preview frame as the last move composed it.
    const CWBBitmap& PreviewFrame() const { return m_preview; }
    // Composes the preview of the drag as it stands (the benchmark's step).
    void ComposePreview();

private:
    enum class Drag { None, Draw, Pointer, Track, Band };
    void EndDrag(WBPoint client, bool leftCtrl);
    WBPoint Squared(WBPoint end, bool leftCtrl) const;
    bool OnPointer(WBPoint client) const;
    int ScrollMax(int bar) const;
    void SaveImages(bool all);

    CWBImpl& m_board;
    IWBInputHost& m_host;
    int m_tool = kToolPen;
    int m_toolCursor = kCursorPen;
    Drag m_drag = Drag::None;
    bool m_dragging = false;
    bool m_bandSelect = true;
    WBPoint m_dragStart;
    WBPoint m_dragEnd;
    std::vector<WBPoint> m_strokePoints;
    CRectTracker m_band;
    std::uint32_t m_editedText = 0;
    CWBBitmap m_preview;
};
