#pragma once
// A row of trapezoid "folder" tabs with optional scroll buttons and per-tab
// flashing. It draws its model and reports clicks to its parent with a
// CFolderTabNotifyEvent (wxEVT_FOLDERTAB_NOTIFY); it never changes its
// selection on a click by itself.
//
// Threads: user-interface thread only.
#include <map>
#include <memory>
#include <string>

#include <wx/event.h>
#include <wx/font.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "FolderTabModel.h"

class wxTextCtrl;
class CFolderButton;

struct tagFOLDERTAB_NOTIFY {
    wxWindow* hwndFrom = nullptr;
    UINT idFrom = 0;
    int code = 0;
    int iItem = -1;
    std::wstring text;  // set only by a finished rename
};

class CFolderTabNotifyEvent : public wxCommandEvent {
public:
    CFolderTabNotifyEvent(wxEventType type, const tagFOLDERTAB_NOTIFY& record);
    wxEvent* Clone() const override { return new CFolderTabNotifyEvent(*this); }
    const tagFOLDERTAB_NOTIFY& Record() const { return m_record; }

private:
    tagFOLDERTAB_NOTIFY m_record;
};
wxDECLARE_EVENT(wxEVT_FOLDERTAB_NOTIFY, CFolderTabNotifyEvent);

class CFolderTabCtrl : public wxWindow {
public:
    CFolderTabCtrl();
    ~CFolderTabCtrl() override;

    virtual bool Create(long windowStyle, const CRect& rect, wxWindow* parent, UINT id, std::uint32_t stripStyle);
    // Takes the place of the parent's placeholder control id, one scroll-bar
    // height high.
    bool CreateFromStatic(UINT id, wxWindow* parent, std::uint32_t stripStyle);
    // One tab per line of the skin's string id; false when there is no such
    // string.
    virtual bool LoadTabs(UINT stringId);

    int AddTab(void* item, int kind, const std::wstring& text);
    bool SetTab(int index, void* item, int kind, const std::wstring& text);
    bool RemoveTab(void* item);
    void* GetTabData(int index, int& kind) const { return m_model.GetTabData(index, kind); }
    int FindTabByKind(int kind) const { return m_model.FindTabByKind(kind); }
    int FindTabByData(const void* item) const { return m_model.FindTabByData(item); }
    int GetCurSel() const { return m_model.GetCurSel(); }
    int SetCurSel(int index);
    void FlashTab(int index, bool on);
    void EnableRename(bool on) { m_model.EnableRename(on); }

    CFolderTabModel& Model() { return m_model; }
    // A command from the buttons or a sender (ids 1 to 4, 34069 to 34073).
    void OnCommand(UINT id);

private:
    void OnPaint(wxPaintEvent& ev);
    void OnSize(wxSizeEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void OnFlashTimer(std::uint32_t uid);
    void Send(const CFolderTabNotify& n);
    void DrawTab(wxDC& dc, const CFolderTabItem& tab, bool selected, int offset);
    void StartRename();
    void EndRename();
    void Changed();

    CFolderTabModel m_model;
    wxFont m_normal;
    wxFont m_bold;
    CFolderButton* m_buttons[4] = {};
    std::map<std::uint32_t, std::unique_ptr<wxTimer>> m_flash;  // by tab uid
    wxTextCtrl* m_edit = nullptr;
    bool m_editAccepted = false;
};
