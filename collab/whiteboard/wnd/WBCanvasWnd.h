#pragma once
// The canvas window of both boards: a window with its own scroll bars that
// shows the engine's page picture, feeds the engine's input its mouse and
// keys, holds the text box (id 1005) and owns the bars the engine drives
// (tool bar, colour bar, page bar, page tree) and the screen-area selector.
// The vodozad board and the annotation board derive from it and answer the
// four questions the engine asks of its host.
//
// User-interface thread; received blocks may come from any thread
// (OnWBData only queues them).
#include <memory>

#include <wx/window.h>

#include "WBImages.h"
#include "whiteboard/IWBCanvas.h"
#include "whiteboard/WBImpl.h"
#include "whiteboard/WBInput.h"

class CEditEx;
class CWBToolBar;
class CDlgColorBar;
class CDlgPageBar;
class CDlgPageTree;
class CDlgSrcSel;
class CPrintStateDlg;
class CVirtualPrinter;
class IProgramStarter;
namespace kvprint {
class CSharedMemory;
class CClientPrintQueue;
}  // namespace kvprint

// The left Ctrl and left Shift keys as the X keyboard holds them now.
void LeftModifiers(bool& leftCtrl, bool& leftShift);

class CWBCanvasWnd : public wxWindow, public IWBCanvas, public IWBInputHost {
public:
    enum : int { IDC_TEXTEDIT = 1005 };

    CWBCanvasWnd();
    ~CWBCanvasWnd() override;

    // The window, then the engine on it (page size, background), the text
    // box, the bars and the selector. False when a part cannot be made.
    bool Create(wxWindow* parent, const wxPoint& pos, const wxSize& size, long style, int pageWidth, int pageHeight,
                CWBBitmap background);
    // Teardown before the window goes: the engine's pages and pictures,
    // the bars, the selector, the text box, the mouse released.
    void CloseBoard();

    CWBImpl& Engine() { return *m_engine; }
    CWBInput& Input() { return *m_input; }
    CWBToolBar* ToolBar() const { return m_toolBar; }
    CDlgColorBar* ColorBar() const { return m_colorBar; }
    CDlgPageBar* PageBar() const { return m_pageBar; }
    CDlgPageTree* PageTree() const { return m_pageTree; }
    CDlgSrcSel* Selector() const { return m_selector; }
    CEditEx* TextEdit() const { return m_textEdit; }
    const CWBImages& Images() const { return m_images; }
    CPrintStateDlg* PrintStateDialog() const { return m_printDlg; }

    // What the bars call: the engine's operation and the text box's style.
    void SetColor(WBColor color);
    void SetFont(WBColor color, const WBLogFont& font);
    void SetTool(int tool) { m_input->SetTool(tool); }
    void ShowScrollBars(bool show);
    // Key-down handed over by a host; true when the board used it.
    bool HandleKey(int keyCode);
    // The wheel as the manager pre-translates it.
    void HandleWheel(bool towardsUser) { m_input->Wheel(towardsUser); }

    // IWBCanvas (SendWBData and CanDraw by the boards).
    int GetScrollPos(int bar) override { return m_pos[bar & 1]; }
    void SetScrollPos(int bar, int position) override;
    void SetScrollRanges(int horizontalMax, int verticalMax) override;
    void GetClientSize(int& width, int& height) override;
    WBRect GetDesktopRect() override;
    void Paint() override;
    void CommitText() override { m_input->CommitText(); }
    void HideTextBox() override;
    void PasteText(const std::wstring& text) override { m_input->PasteText(text); }
    void SetPageCount(int count) override;
    void SetCurrentPage(int number) override;
    void TreeChanged() override;
    void SetLocked(bool locked) override;
    void MessageBox(const std::wstring& text, const std::wstring& title) override;
    bool GetClipboardFormats(std::vector<std::string>& formats) override;
    bool ReadClipboard(const std::string& format, WBClipData& data) override;
    bool WriteClipboard(const std::string& format, const std::vector<std::uint8_t>& bytes) override;

    // IWBInputHost (IsToolBarShown and ToggleToolBar by the boards).
    void ConfineMouse(bool on) override;
    void SetToolCursor(int cursorId) override;
    WBTextBox TextBox() override;
    void ShowTextBox(const WBRect& client, const std::wstring& text, bool fit) override;
    void MoveTextBox(int dx, int dy) override;
    void SetTextBoxStyle(const WBLogFont& font, WBColor color) override;
    void ShowPreview(const CWBBitmap& frame) override;
    int TrackMenu(const std::vector<WBMenuItem>& items, WBPoint client) override;
    bool AskPath(WBPathDialog kind, std::wstring& path) override;
    void ShowMessage(const std::wstring& text, const std::wstring& title) override { MessageBox(text, title); }
    void SetBusy(bool busy) override;
    void StartCapture() override;
    void HideCapture() override;

    // Paints the whole client area into a picture, as the screen shows it.
    CWBBitmap Snapshot();
    int Paints() const { return m_paints; }

protected:
    // The annotation board has no lead: its pointer never moves by peers.
    virtual bool ConfinesMouse() const { return true; }

private:
    void OnPaint(wxPaintEvent& ev);
    void OnSize(wxSizeEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void OnKeyDown(wxKeyEvent& ev);
    void OnScroll(wxScrollWinEvent& ev);
    void OnSetCursor(wxSetCursorEvent& ev);
    void OnCaptureLost(wxMouseCaptureLostEvent& ev);
    void DrawOver(cairo_t* cr);
    WBMouse MouseOf(const wxMouseEvent& ev);
    void UpdateBars();
    // The virtual printer of this board: the progress block, the queue, the
    // printing program and the progress dialog.
    void CreatePrinter();
    void ClosePrinter();

    std::unique_ptr<CWBImpl> m_engine;
    std::unique_ptr<CWBInput> m_input;
    CWBImages m_images;
    CEditEx* m_textEdit = nullptr;
    CWBToolBar* m_toolBar = nullptr;
    CDlgColorBar* m_colorBar = nullptr;
    CDlgPageBar* m_pageBar = nullptr;
    CDlgPageTree* m_pageTree = nullptr;
    CDlgSrcSel* m_selector = nullptr;
    std::unique_ptr<kvprint::CSharedMemory> m_block;
    std::unique_ptr<kvprint::CClientPrintQueue> m_queue;
    std::unique_ptr<IProgramStarter> m_starter;
    CPrintStateDlg* m_printDlg = nullptr;
    std::unique_ptr<CVirtualPrinter> m_printer;
    int m_pos[2] = {0, 0};
    int m_max[2] = {0, 0};
    bool m_showScrollBars = true;
    bool m_captured = false;
    bool m_cursorOverride = false;
    bool m_previewPending = false;
    const CWBBitmap* m_previewFrame = nullptr;  // the input's, which outlives the paint
    wxCursor m_toolCursor;
    int m_paints = 0;
};
