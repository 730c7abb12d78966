#pragma once
// Drawing over the shared desktop: a picture of the whole screen becomes an
// annotation board over the screen, and the frame "注释工具条" holds the
// board's drawing tool bar and colour bar. Ending it hands the two bars back
// to the board before the board is released. The board closing itself
// (Enter or Escape) ends it on a later turn of the loop.
//
// User-interface thread, whose loop is registered.
#include "DlgToolBar.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgLocalWB.h"

class CDesktopAnnotation : public IDlgLocalWBNotify {
public:
    explicit CDesktopAnnotation(wxWindow* parent);
    ~CDesktopAnnotation();
    CDesktopAnnotation(const CDesktopAnnotation&) = delete;
    CDesktopAnnotation& operator=(const CDesktopAnnotation&) = delete;

    // Nothing while annotating; false when the screen cannot be read or the
    // board cannot be made.
    bool Annotate();
    void StopAnnotate();
    bool IsAnnotating() const { return m_board != nullptr; }
    IDlgLocalWB* GetBoard() const { return m_board; }
    CDlgToolBar* GetToolFrame() const { return m_toolFrame; }

    void OnLocalWBClose() override;

private:
    wxWindow* m_parent;
    IDlgLocalWB* m_board = nullptr;
    CDlgToolBar* m_toolFrame = nullptr;
    CLoopToken m_token;
};
