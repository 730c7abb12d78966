/*
 * Puts a real engine and a real input together with a fake canvas and a host that opens no window,
 * so a test can call the input's handlers and read what came out. Input goes from the handlers to
 * the engine, whose blocks end up in the canvas; requests for windows, menus and dialogs end up in
 * the host. Text runs the other way as well: when the engine asks the canvas to commit, hide or
 * paste text, the canvas passes it on to the input or the host.
 */
#pragma once
// A board with its input on a fake canvas and a recording input host: the
// text box is a plain record (shown, text, rectangle; a fitted box grows by
// 7 x 16 pixels a character and line), menus answer a preset command,
// dialogs a preset path.
#include <string>
#include <vector>

#include "WBTestSupport.h"
#include "whiteboard/WBInput.h"

struct CRecordingHost : IWBInputHost {
    void ConfineMouse(bool on) override { confined = on; }
    void SetToolCursor(int id) override { cursor = id; }
    WBTextBox TextBox() override { return box; }
    void ShowTextBox(const WBRect& r, const std::wstring& text, bool fit) override
    {
        box.visible = true;
        box.text = text;
        box.client = r;
        if (fit)
            Fit();
        ++shows;
    }
    void HideTextBox() override { box.visible = false; }
    void MoveTextBox(int dx, int dy) override
    {
        box.client = {box.client.left + dx, box.client.top + dy, box.client.right + dx, box.client.bottom + dy};
    }
    void SetTextBoxStyle(const WBLogFont&, WBColor) override {}
    void ShowPreview(const CWBBitmap&) override { ++previews; }
    int TrackMenu(const std::vector<WBMenuItem>& items, WBPoint) override
    {
        menu = items;
        return menuAnswer;
    }
    bool AskPath(WBPathDialog kind, std::wstring& path) override
    {
        asked.push_back(kind);
        path = pathAnswer;
        // An empty preset path plays a dialog that was cancelled.
        return !pathAnswer.empty();
    }
    void ShowMessage(const std::wstring& text, const std::wstring&) override { messages.push_back(text); }
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }
    void StartCapture() override { ++captures; }
    void HideCapture() override { ++captureHides; }
    bool IsToolBarShown() override { return toolBarShown; }
    void ToggleToolBar() override { toolBarShown = !toolBarShown; }

    // Replaces the whole text, as opposed to adding to it, and refits the box.
    void Type(const std::wstring& text)
    {
        box.text = text;
        Fit();
    }
    void Fit()
    {
        // Empty text still gets the width of one character, so the box never collapses; "hello"
        // gives 5 * 7 = 35 pixels.
        box.client.right = box.client.left + std::max<int>(7, 7 * static_cast<int>(box.text.size()));
        box.client.bottom = box.client.top + 16;
    }

    bool confined = false;
    int cursor = 0;
    WBTextBox box;
    int shows = 0, previews = 0, captures = 0, captureHides = 0;
    std::vector<WBMenuItem> menu;
    int menuAnswer = 0;
    std::vector<WBPathDialog> asked;
    std::wstring pathAnswer;
    std::vector<std::wstring> messages;
    std::vector<bool> busyChanges;
    bool toolBarShown = true;
};

// The canvas hands text entry to the input, as the board window does.
struct CInputCanvas : CFakeCanvas {
    void CommitText() override
    {
        ++commits;
        if (input)
            input->CommitText();
    }
    void HideTextBox() override
    {
        ++hides;
        if (host)
            host->HideTextBox();
    }
    void PasteText(const std::wstring& text) override
    {
        pasted.push_back(text);
        if (input)
            input->PasteText(text);
    }
    CWBInput* input = nullptr;
    CRecordingHost* host = nullptr;
};

// The order of the members matters. The loop and its scope come first and the canvas and host
// before the engine and input that are given them, so that destruction, which runs backwards,
// takes the users down first.
struct CInputBoard {
    explicit CInputBoard(const std::wstring& pageFolder)
        : scope(&loop), engine(canvas, WBEngineOptions{5000, pageFolder}), input(engine, host)
    {
        // Connected before the page is created, so calls made during Create already reach the
        // input and host. What Create sends is then dropped, and tests start from an empty list.
        canvas.input = &input;
        canvas.host = &host;
        engine.Create(1920, 2784);
        canvas.sent.clear();
    }
    std::vector<std::uint32_t> Commands() const
    {
        std::vector<std::uint32_t> out;
        // The command is the first four bytes, lowest byte first. The top byte is cast before
        // shifting, because as a signed int it could run into the sign bit. A block shorter than
        // four bytes counts as 0.
        for (const auto& b : canvas.sent)
            out.push_back(b.size() >= 4 ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24 : 0);
        return out;
    }
    CShapePage& Page() { return *engine.CurrentPage(); }

    CHeadlessLoop loop;
    CScopedThreadLoop scope;
    CInputCanvas canvas;
    CRecordingHost host;
    CWBImpl engine;
    CWBInput input;
};
