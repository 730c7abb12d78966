#pragma once
// CDlgWb: the window of a running whiteboard call, titled "与 %s 电子白板共享中",
// holding the whiteboard library's board over its whole client area. The
// board's full-screen button (event 1357) takes the frame to the whole
// screen without its caption and back. Closing the window asks the session
// window to end the call (which then destroys this window).
//
// Threads: the user-interface thread; the board queues the blocks handed to
// it from any thread itself.
#include <functional>
#include <string>

#include <wx/dialog.h>

#include "interfaces/IDlgWB.h"

class CDlgWb final : public wxDialog, public IDlgWBNotify {
public:
    enum : int { IDD = 29027 };
    // 390 x 241 dialog units.
    static constexpr int kWidthDlu = 390;
    static constexpr int kHeightDlu = 241;

    // send: a block of the board for the peer; closed: the user closed the
    // window (posted to the session window by the caller).
    CDlgWb(wxWindow* parent, const std::wstring& peerName, const std::wstring& iconFile,
           std::function<void(const char*, int)> send, std::function<void()> closed);
    ~CDlgWb() override;

    // Makes the board; false when the whiteboard library cannot.
    bool Init();
    // Releases the board, then the window.
    void DestroyWindow();

    IDlgWB* GetBoard() const { return m_board; }
    bool IsMaximised() const { return m_maximised; }
    // The full-screen request of the board's button.
    void ToggleFullScreen();

    // --- IDlgWBNotify ---
    void SendWBData(const char* data, int length) override;
    bool CanDraw() override { return true; }

private:
    void LayoutBoard();

    IDlgWB* m_board = nullptr;
    bool m_maximised = false;
    std::function<void(const char*, int)> m_send;
    std::function<void()> m_closed;
};
