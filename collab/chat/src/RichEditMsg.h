#pragma once
// The input of the vodozad chat: Return sends (the window decides), Control
// with Return breaks the line, at most 450 characters.
//
// User-interface thread.
#include <functional>

#include "uibase/RichEditCtrlEx.h"

class wxMenu;

class CRichEditMsg : public CRichEditCtrlEx {
public:
    enum : int { ID_CUT = 1024, ID_COPY = 1025, ID_PASTE = 1026 };

    // send: Return without Control was pressed.
    CRichEditMsg(wxWindow* parent, UINT id, const CRect& rect, int limit, std::function<void()> send);

    wxMenu* BuildMenu();
    void DoCommand(int id);

private:
    void OnKeyDown(wxKeyEvent& ev);
    void OnChar(wxKeyEvent& ev);
    void OnContextMenu(wxContextMenuEvent& ev);

    int m_limit;
    std::function<void()> m_send;
};
