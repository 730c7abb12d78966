#pragma once
// CVodozadNotifierCore: what the vodozad invitation pop-up decides, without
// its window: where it comes out of the task bar's edge, its slide timers,
// its hot zones, and the invitations it carries. The window (CVodozadNotifier)
// paints and forwards the mouse; the view below is all it is asked to do.
//
// The pop-up slides out again after its time to stay, so an invitation the
// user ignores does not hold the pop-up forever: when it has slid back in
// unanswered the invitation is declined for the user and the next one that
// queued behind it comes out.
//
// Threads: user-interface thread; the timers run on the loop given.
#include <cstdint>
#include <deque>
#include <string>

#include "base/ThreadLoop.h"

struct NotifierRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class INotifierView {
public:
    virtual ~INotifierView() = default;
    virtual NotifierRect GetWorkArea() = 0;
    virtual void GetScreenSize(int& width, int& height) = 0;
    // Topmost, without activation or changing the owner's order.
    virtual void Place(int x, int y, int width, int height) = 0;
    virtual void HideWindow() = 0;
    virtual void Redraw() = 0;
};

// The main window: kind 0 is a pending invitation, 1 none.
class INotifierOwner {
public:
    virtual ~INotifierOwner() = default;
    virtual void AcceptInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter) = 0;
    virtual void RejectInvitation(int kind, std::uint32_t vodozadid, std::uint32_t inviter) = 0;
};

class CVodozadNotifierCore {
public:
    enum State { STATE_HIDDEN = 0, STATE_APPEARING = 1, STATE_WAITING = 2, STATE_DISAPPEARING = 3 };
    enum Placement { PLACE_TOP = 1, PLACE_LEFT = 2, PLACE_RIGHT = 3, PLACE_BOTTOM = 4 };
    enum Zone { ZONE_NONE = 0, ZONE_CLOSE = 1, ZONE_TEXT = 2 };
    static constexpr int kStep = 2;
    // Invitations waiting behind the shown one; more are declined at once.
    static constexpr std::size_t kMaxQueued = 8;

    CVodozadNotifierCore(IThreadLoop& loop, INotifierOwner& owner, INotifierView& view);
    ~CVodozadNotifierCore();
    CVodozadNotifierCore(const CVodozadNotifierCore&) = delete;
    CVodozadNotifierCore& operator=(const CVodozadNotifierCore&) = delete;

    void SetSkinSize(int width, int height);
    void SetInvitation(int idle, std::uint32_t vodozadid, std::uint32_t inviter, const std::wstring& title);
    bool IsIdle() const { return m_idle == 1; }
    // The increment is not used: the pop-up always moves kStep pixels.
    void Show(const std::wstring& text, int timeToShow, int timeToStay, int timeToHide, int increment);
    void Hide();

    // The invitation road: shows it when idle, else queues it behind the
    // shown one (a repeat of a queued invitation replaces it). False when
    // the queue is full; the caller then declines it.
    bool OfferInvitation(std::uint32_t vodozadid, std::uint32_t inviter, const std::wstring& text);

    static Zone ZoneAt(int x, int y);
    // The mouse in client coordinates.
    void OnMouseMove(int x, int y);
    void OnMouseLeave();
    void OnLeftButtonUp(int x, int y);

    State GetState() const { return m_state; }
    Placement GetPlacement() const { return m_placement; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetShowInterval() const { return m_showInterval; }
    int GetHideInterval() const { return m_hideInterval; }
    bool IsHovering() const { return m_hovering; }
    Zone GetHotZone() const { return m_zone; }
    const std::wstring& GetText() const { return m_text; }
    const std::wstring& GetTitle() const { return m_title; }
    std::uint32_t GetVodozadId() const { return m_vodozadId; }
    std::uint32_t GetInviter() const { return m_inviter; }
    std::size_t QueuedCount() const { return m_queue.size(); }

private:
    struct Pending {
        std::uint32_t vodozadid;
        std::uint32_t inviter;
        std::wstring text;
    };

    void OnShowTick();
    void OnStayEnd();
    void OnHideTick();
    void StartTimer(int which, int intervalMs);
    void KillTimer(int which);
    void PlaceCurrent();
    bool FullyIn() const;
    void ShowInvitation(const Pending& p);
    void ShowNextQueued();
    void Answer(bool accept);

    IThreadLoop& m_loop;
    INotifierOwner& m_owner;
    INotifierView& m_view;
    IThreadLoop::TimerId m_timers[4] = {0, 0, 0, 0};

    int m_skinW = 0, m_skinH = 0;
    std::wstring m_text, m_title;
    int m_timeToShow = 0, m_timeToStay = 0, m_timeToHide = 0;
    int m_showInterval = 0, m_hideInterval = 0;
    State m_state = STATE_HIDDEN;
    Placement m_placement = PLACE_BOTTOM;
    NotifierRect m_work;
    int m_startX = 0, m_startY = 0, m_x = 0, m_y = 0;
    bool m_hovering = false;
    Zone m_zone = ZONE_NONE;

    int m_idle = 1;
    std::uint32_t m_vodozadId = 0;
    std::uint32_t m_inviter = 0;
    std::deque<Pending> m_queue;
};
