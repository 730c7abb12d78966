#pragma once
// CVodozadNotifier: the vodozad invitation pop-up that slides out of the
// task bar's edge. It paints its skin, title and text and forwards the mouse;
// the motion, the hot zones and the invitations are CVodozadNotifierCore's.
//
// Threads: user-interface thread; the slide timers run on the loop given
// (the user-interface thread's).
#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>

#include <memory>
#include <string>

#include "shell/host/VodozadNotifierCore.h"

class CVodozadNotifier : public wxFrame, private INotifierView {
public:
    CVodozadNotifier(INotifierOwner& owner, IThreadLoop& loop);
    ~CVodozadNotifier() override;

    // A pop-up of size 0 x 0 without caption, owned by parent (may be null:
    // the desktop).
    bool Create(wxWindow* parent);
    // From a bitmap file; the key colour is cut out of the window unless any
    // of red, green, blue is -1. False when the bitmap cannot be loaded.
    bool SetSkin(const std::wstring& bitmapFile, int red, int green, int blue);
    bool SetSkin(const wxBitmap& bitmap, int red, int green, int blue);
    // size in tenths of a point; style bit 1 bold, 2 italic, 4 underline.
    void SetTextFont(const std::wstring& face, int size, int normalStyle, int hoverStyle);
    void SetTextColor(const wxColour& normal, const wxColour& hover);
    void SetTextRect(const wxRect& rect) { m_textRect = rect; }
    // The skin's size; 0 x 0 without one.
    wxSize GetSkinSize() const { return m_skin.IsOk() ? m_skin.GetSize() : wxSize(0, 0); }
    const wxRect& GetTextRect() const { return m_textRect; }
    const wxColour& GetNormalColour() const { return m_normalColour; }
    const wxColour& GetHoverColour() const { return m_hoverColour; }

    void SetInvitation(int idle, std::uint32_t vodozadid, std::uint32_t inviter, const std::wstring& title)
    {
        m_core.SetInvitation(idle, vodozadid, inviter, title);
    }
    bool IsIdle() const { return m_core.IsIdle(); }
    void Show(const std::wstring& text, int timeToShow, int timeToStay, int timeToHide, int increment)
    {
        m_core.Show(text, timeToShow, timeToStay, timeToHide, increment);
    }
    void Hide() { m_core.Hide(); }
    CVodozadNotifierCore& Core() { return m_core; }

private:
    // INotifierView.
    NotifierRect GetWorkArea() override;
    void GetScreenSize(int& width, int& height) override;
    void Place(int x, int y, int width, int height) override;
    void HideWindow() override;
    void Redraw() override;

    void OnPaint(wxPaintEvent& ev);
    void OnMotion(wxMouseEvent& ev);
    void OnLeave(wxMouseEvent& ev);
    void OnLeftUp(wxMouseEvent& ev);
    static wxFont MakeFont(const wxFont& base, int style);

    CVodozadNotifierCore m_core;
    wxBitmap m_skin;
    wxFont m_normalFont, m_hoverFont;
    wxColour m_normalColour{133, 146, 181};
    wxColour m_hoverColour{10, 36, 106};
    wxRect m_textRect;
};
