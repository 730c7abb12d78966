/*
 * Lets tests drive the layout logic and read back its effects as plain values. Calls on a
 * TestManager place FakeChild objects in cells, which set their size and visibility, and the
 * RecordingHost turns each notification into a short string in order of arrival. Tests compare
 * these strings and the names found in a cell. The manager keeps using the host it was given, so
 * the host must outlive it.
 */
#pragma once
// Fake children, a recording host and a manager whose cells and full-screen
// window have no window behind them.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TMCell.h"
#include "TMFullScrn.h"
#include "TMWndManager.h"

class FakeChild : public CTMWndChild {
public:
    FakeChild(std::string name, int kind) : name(std::move(name)), kind(kind) {}
    int GetTMWndType() override { return kind; }
    // Null, so the layout code under test has to work on a child without a window.
    CWnd* GetWnd() override { return nullptr; }
    void OnUserRButtonDown() override { ++rightClicks; }
    int Cx() const { return m_cx; }
    int Cy() const { return m_cy; }
    bool Visible() const { return m_bVisible; }

    std::string name;
    int kind;
    int rightClicks = 0;
};

class RecordingHost : public ITMWndManagerNotify {
public:
    void OnTMWndChildRemoved(CTMWndChild* child) override { events.push_back("removed " + Name(child)); }
    void OnTMLayoutChanged() override { events.push_back("layout"); }
    void ShowHostWnd(bool show) override { events.push_back(show ? "host shown" : "host hidden"); }
    void OnTMWndChildAttached(CTMWndChild* child, std::uint32_t index) override
    {
        events.push_back("attached " + Name(child) + "@" + std::to_string(index));
    }
    // The host never vetoes a layout change.
    bool CanChangeLayout() override { return true; }
    void OnTabIndexChanged(std::uint32_t index, int kind) override
    {
        events.push_back("tab " + std::to_string(index) + " kind " + std::to_string(kind));
    }
    void OnFullTMChanged(std::uint32_t index, bool full) override
    {
        events.push_back("fulltm " + std::to_string(index) + (full ? " on" : " off"));
    }
    void OnFullScrnChanged(std::uint32_t index, int kind, bool full) override
    {
        events.push_back("fullscrn " + std::to_string(index) + " kind " + std::to_string(kind) + (full ? " on" : " off"));
    }

    // Events of the user's own kind: what a vodozad room relays to its peers.
    std::vector<std::string> UserEvents() const
    {
        std::vector<std::string> out;
        for (const std::string& e : events) {
            // Searching from position 0 tests for a prefix. Given "layout" and "tab 0 kind 0",
            // only the second is returned, and unlike Take this leaves the list as it was.
            if (e.rfind("tab ", 0) == 0 || e.rfind("fulltm", 0) == 0 || e.rfind("fullscrn", 0) == 0)
                out.push_back(e);
        }
        return out;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        // The swap empties the list, so the next check starts from here.
        out.swap(events);
        return out;
    }

    std::vector<std::string> events;

private:
    static std::string Name(CTMWndChild* child)
    {
        // Children of another class, such as the display tests' windows, are recorded as "?".
        auto* fake = dynamic_cast<FakeChild*>(child);
        return fake ? fake->name : "?";
    }
};

class TestManager : public CTMWndManager {
public:
    TestManager(ITMWndManagerNotify& host, TM_TYPE type) : CTMWndManager(host, type) {}
    // Cleared here, while this class's overrides still exist; in the base destructor virtual calls
    // would no longer reach them.
    ~TestManager() override { ClearAll(); }

    CTMWndParent* CreateWndParent(std::uint32_t index, int x, int y, int cx, int cy) override
    {
        return new CTMCell(this, index, x, y, cx, cy);
    }
    CTMCell* Cell(std::uint32_t index) { return dynamic_cast<CTMCell*>(GetWndParent(index)); }
    // The names of the children of a cell, in the cell's order.
    std::vector<std::string> Names(std::uint32_t index)
    {
        std::vector<std::string> out;
        CTMWndParent* cell = GetWndParent(index);
        if (!cell)
            return out;
        std::vector<CTMWndChild*> children;
        cell->GetAllWnds(children);
        // The cast is unchecked: only FakeChild objects may be attached to this manager.
        for (CTMWndChild* c : children)
            out.push_back(static_cast<FakeChild*>(c)->name);
        // Sorted by name, so the expected lists do not depend on which child came first.
        std::sort(out.begin(), out.end());
        return out;
    }

protected:
    std::unique_ptr<CTMFullScrn> CreateFullScrnWnd() override { return std::make_unique<CTMFullScrn>(); }
};
