#pragma once
// What the page bar shows and asks for, without a window: the current page
// and the page count (numbers from 1), the drop-down list's entries
// ("第%d页", exactly one per page) and its selection, and the page command
// each button makes (op 1 adds page n, op 2 goes to page n). The bar window
// shows the model and hands the commands to the engine.
//
// Engine thread (the window's).
#include <optional>
#include <string>
#include <vector>

#include "whiteboard/WBTypes.h"

struct WBPageCommand {
    int op = 0;
    int n = 0;
    bool operator==(const WBPageCommand&) const = default;
};

class KVWB_API CPageBarModel {
public:
    CPageBarModel() { Sync(m_current); }

    // From the engine.
    void SetPageCount(int n);
    void SetCurrentPage(int n);

    // The buttons.
    WBPageCommand Add();
    std::optional<WBPageCommand> First();
    std::optional<WBPageCommand> Last();
    std::optional<WBPageCommand> Previous();
    std::optional<WBPageCommand> Next();
    // The list's selection changed to entry (0-based; -1 none).
    std::optional<WBPageCommand> Select(int entry);

    int Current() const { return m_current; }
    int Count() const { return m_count; }
    const std::vector<std::wstring>& Entries() const { return m_entries; }
    int Selected() const { return m_selected; }
    // The right label: the page count.
    std::wstring CountLabel() const;

    static std::wstring PageLabel(int number);

private:
    void Sync(int n);

    int m_current = 1;
    int m_count = 1;
    std::vector<std::wstring> m_entries;
    int m_selected = -1;
};
