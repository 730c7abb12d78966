#pragma once
// The drawing tool bar of the vodozad board: the ten tool buttons, pointer,
// clear page, screen capture, font, lock, line width, zoom, save and open,
// 28 x 28 on a 32-pixel grid of three columns. Every press is a call of
// the board; the bar keeps only what it shows.
//
// User-interface thread.
#include <map>

#include <wx/panel.h>

#include "whiteboard/WBTypes.h"

class CButtonST;
class CWBCanvasWnd;

// What both drawing tool bars share: 28 x 28 buttons of the board's icons
// on a 32-pixel grid, each press handed to PressButton, and the tool
// buttons of which one at a time is checked.
class CWBToolButtons : public wxPanel {
public:
    CButtonST* Button(int control) const;
    // The tool button's press: checks it alone, selects the tool and sets
    // the line-width and font buttons.
    void SelectTool(int control);
    virtual void PressButton(int control) = 0;

protected:
    CWBToolButtons(wxWindow* parent, const wxSize& size, CWBCanvasWnd& board);
    void AddButton(int control, const wchar_t* tip, int icon);
    // grid: rows x cols controls, 0 for an empty place.
    void PlaceButtons(const int* grid, int rows, int cols);

    CWBCanvasWnd& m_board;
    std::map<int, CButtonST*> m_buttons;
};

class CWBToolBar : public CWBToolButtons {
public:
    enum : int {
        IDD = 9014,
        IDC_WIDTH = 1622,
        IDC_FONT = 249,
        IDC_POINTER = 227,
        IDC_LOCK = 232,
        IDC_CLEAR = 244,
        IDC_CAPTURE = 237,
        IDC_ZOOM = 228,
        IDC_SAVE = 238,
        IDC_OPEN = 245,
    };

    CWBToolBar(wxWindow* parent, CWBCanvasWnd& board);

    // The lock state shown (icon 15 locked, 14 not).
    void SetLocked(bool locked);
    bool Locked() const { return m_locked; }
    int PenWidth() const { return m_penWidth; }
    const WBLogFont& Font() const { return m_font; }
    void PressButton(int control) override;

private:
    void PlaceButtons();
    void OnFontButton();
    void OnWidthButton();
    void OnZoomButton();
    void OnLockButton();

    bool m_pointerShown = false;
    WBLogFont m_font;
    int m_penWidth = 1;
    bool m_locked = false;
};

// The font dialog of both tool bars: starts with font and colour; false on
// Cancel (both unchanged).
bool ChooseBoardFont(wxWindow* parent, WBLogFont& font, WBColor& color);
// The line-width menu of both tool bars: the chosen width or 0.
int ChooseLineWidth(wxWindow* parent, int current);
