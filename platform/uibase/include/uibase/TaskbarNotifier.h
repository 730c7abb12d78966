#pragma once
// The task-bar notifier: a pop-up that slides out above the task bar at the
// bottom right of the work area, shows a title and a text for a while and
// slides back. Its look comes from a picture whose transparent colour shapes
// the window; without one it is a plain note-coloured box.
//
// A click dismisses it; a click on the text first tells the click handler
// (with the link and the ERP notice the pop-up was given), the way the main
// window learns that the user asked for an ERP notice.
//
// User-interface thread. Times go through a clock the owner may replace.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/region.h>
#include <wx/timer.h>

#include "uibase/KVUIBaseExport.h"
#include "uibase/MyBitMap.h"
#include "uibase/NotifierMotion.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

// Text styles of SetTextFont, combined as bits.
enum : int { TN_TEXT_NORMAL = 0, TN_TEXT_BOLD = 1, TN_TEXT_ITALIC = 2, TN_TEXT_UNDERLINE = 4 };

// An ERP notice handed to the pop-up: who sent it and what it carries.
struct CErpInfo {
    std::uint32_t fromUid = 0;
    std::wstring payload;
};

struct CTaskbarNotifierClick {
    std::wstring text;
    std::wstring url;
    CErpInfo erp;
};

class KVUIBASE_API CTaskbarNotifier : public wxFrame {
public:
    CTaskbarNotifier();
    ~CTaskbarNotifier() override;

    // Makes the (hidden) pop-up window; false when it cannot be made.
    bool Create(wxWindow* parent);
    bool HasWindow() const { return m_created; }

    // The background picture (a relative path is taken below the program's
    // folder) and its transparent colour. False, and the plain look kept,
    // when the picture cannot be loaded.
    bool SetSkin(const std::wstring& bitmapFile, int red, int green, int blue);
    CSize GetSkinSize() const { return m_skin.Size(); }
    // Face, size in tenths of a point (90 = 9 pt), and the TN_TEXT_* styles
    // of the text normally and under the pointer.
    void SetTextFont(const std::wstring& face, int size, int normalStyle, int hoverStyle);
    void SetTextColor(COLORREF normal, COLORREF hover);
    // Where the text goes, in the pop-up's coordinates.
    void SetTextRect(const CRect& rect);
    void SetTitle(const wxString& title) override;
    void SetURL(const std::wstring& url) { m_url = url; }
    void SetErpInfo(std::uint32_t fromUid, const std::wstring& payload);
    void SetErpInfo(const CErpInfo& info) { m_erp = info; }

    // Slides in (after appearTime ms, taking appearStep ms), stays for
    // timeToStay ms (-1: until the user clicks it) and slides out (taking
    // disappearStep ms). flag 0 shows and hides it without sliding.
    void Show(const std::wstring& text, int appearTime, int appearStep, int timeToStay, int disappearStep, int flag);
    using wxFrame::Show;
    // Takes it away at once.
    void HideNow();

    void SetClickHandler(std::function<void(const CTaskbarNotifierClick&)> handler) { m_onClick = std::move(handler); }
    // The motion's clock in ms; the base library's clock by default, so that
    // a test clock drives it.
    void SetClock(std::function<std::int64_t()> nowMs) { m_now = std::move(nowMs); }
    // One step of the motion at the clock's time; the timer calls it.
    void Step();

    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetURL() const { return m_url; }
    const CErpInfo& GetErpInfo() const { return m_erp; }
    const CNotifierMotion& GetMotion() const { return m_motion; }
    CRect GetTextRect() const { return m_textRect; }
    CSize GetFullSize() const;

private:
    void OnPaint(wxPaintEvent& ev);
    void OnMouse(wxMouseEvent& ev);
    void Place();
    void OnMove(wxMoveEvent& ev);
    wxFont TextFont(bool hover) const;

    bool m_created = false;
    CMyBitMap m_skin;
    COLORREF m_transparent = RGB(255, 0, 255);
    wxRegion m_fullShape;
    bool m_hasShape = false;
    std::wstring m_face = L"Tahoma";
    int m_size = 90;
    int m_normalStyle = TN_TEXT_NORMAL;
    int m_hoverStyle = TN_TEXT_UNDERLINE;
    COLORREF m_normalColour = RGB(0, 0, 0);
    COLORREF m_hoverColour = RGB(0, 0, 200);
    CRect m_textRect;
    bool m_textRectSet = false;
    std::wstring m_title;
    std::wstring m_text;
    std::wstring m_url;
    CErpInfo m_erp;
    bool m_hoverText = false;
    int m_shownHeight = -1;
    // Where the pop-up was last put, and how often the window manager's own
    // placement was undone since.
    wxPoint m_placedAt = wxDefaultPosition;
    int m_replaced = 0;
    CNotifierMotion m_motion;
    wxTimer m_timer;
    std::function<std::int64_t()> m_now;
    std::function<void(const CTaskbarNotifierClick&)> m_onClick;
};
