/*
 * Answers the engine's canvas calls from plain public members, so a test sets up the window by
 * writing fields and judges the engine by reading them back. Calls that need an answer (scroll
 * position, client size, lead, clipboard) read fields preset by the test, while the others are
 * stored, counted or appended in the order they arrive. Nothing is cleared by itself: a test that
 * wants only the blocks of its next step empties the list first.
 */
#pragma once
// A canvas without a window: it keeps what the engine asks of a board
// window (scroll positions, page bar, lock, text box calls, clipboard) and
// every block the engine sends, for the tests to read.
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/IWBCanvas.h"

class CFakeCanvas : public IWBCanvas {
public:
    void SendWBData(const std::uint8_t* data, std::size_t length) override { sent.emplace_back(data, data + length); }
    bool CanDraw() override { return canDraw; }
    // Index 0 is the horizontal bar and 1 the vertical; the mask keeps whatever number comes in
    // inside the two-element array. Positions are stored as given, with no clamping to the ranges.
    int GetScrollPos(int bar) override { return scroll[bar & 1]; }
    void SetScrollPos(int bar, int position) override { scroll[bar & 1] = position; }
    void SetScrollRanges(int h, int v) override
    {
        rangeH = h;
        rangeV = v;
    }
    void GetClientSize(int& w, int& h) override
    {
        w = clientW;
        h = clientH;
    }
    WBRect GetDesktopRect() override { return desktop; }
    void Paint() override { ++paints; }
    void CommitText() override { ++commits; }
    void HideTextBox() override { ++hides; }
    void PasteText(const std::wstring& text) override { pasted.push_back(text); }
    void SetPageCount(int count) override
    {
        pageCount = count;
        currentNumber = count;  // as the page bar does
    }
    void SetCurrentPage(int number) override { currentNumber = number; }
    void TreeChanged() override { ++treeChanges; }
    void SetLocked(bool l) override { locked = l; }
    void MessageBox(const std::wstring& text, const std::wstring&) override { messages.push_back(text); }
    // Formats are listed in clipboard order, which matters because the engine's choice of paste
    // format depends on it. When the clipboard does not open, the caller's list stays untouched.
    bool GetClipboardFormats(std::vector<std::string>& formats) override
    {
        if (!clipboardOpens)
            return false;
        formats.clear();
        for (const auto& [name, data] : clipboard)
            formats.push_back(name);
        return true;
    }
    bool ReadClipboard(const std::string& format, WBClipData& data) override
    {
        for (auto& [name, d] : clipboard)
            if (name == format) {
                data.text = d.text;
                data.bytes = d.bytes;
                data.bitmap = d.bitmap.Clone();
                return true;
            }
        return false;
    }
    bool WriteClipboard(const std::string& format, const std::vector<std::uint8_t>& bytes) override
    {
        // A write replaces the whole clipboard with one entry of raw bytes, leaving its text and
        // bitmap empty.
        clipboard.clear();
        clipboard.emplace_back(format, WBClipData{});
        clipboard.back().second.bytes = bytes;
        return true;
    }

    std::vector<std::vector<std::uint8_t>> sent;
    bool canDraw = true;
    int scroll[2] = {0, 0};
    // Both stay -1 until the engine first sets the ranges.
    int rangeH = -1, rangeV = -1;
    int clientW = 800, clientH = 600;
    WBRect desktop{0, 0, 1920, 1080};
    int paints = 0, commits = 0, hides = 0, treeChanges = 0;
    std::vector<std::wstring> pasted;
    int pageCount = 0, currentNumber = 0;
    bool locked = false;
    std::vector<std::wstring> messages;
    bool clipboardOpens = true;
    std::vector<std::pair<std::string, WBClipData>> clipboard;
};
