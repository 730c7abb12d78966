/*
 * Runs a pop-up through hidden, appearing, waiting and disappearing, and holds further invitations
 * in a queue until the current one is settled. Timer 1 drives the slide in, timer 2 ends the stay
 * and timer 3 drives the slide out; m_x and m_y carry the position between ticks. A click, or for
 * m_idle 0 also the end of the slide out, sets m_idle to 1, tells the owner and then tries the
 * next queued invitation. SetSkinSize must come before Show, which divides by the size.
 */
#include "shell/host/VodozadNotifierCore.h"

namespace {

const wchar_t kInviteCaption[] = L"会议室邀请";
// Invitations shown from the queue keep the timing of the invitation road.
constexpr int kInviteShow = 500;
constexpr int kInviteStay = 10000;
constexpr int kInviteHide = 500;

}  // namespace

CVodozadNotifierCore::CVodozadNotifierCore(IThreadLoop& loop, INotifierOwner& owner, INotifierView& view)
    : m_loop(loop), m_owner(owner), m_view(view)
{
}

CVodozadNotifierCore::~CVodozadNotifierCore()
{
    // The timer callbacks hold a pointer to this object, so none may be left running once it is
    // gone.
    for (int i = 1; i <= 3; ++i)
        KillTimer(i);
}

void CVodozadNotifierCore::SetSkinSize(int width, int height)
{
    m_skinW = width;
    m_skinH = height;
}

// Only stores the data that a later answer reports to the owner; Show has to follow to bring the
// pop-up out.
void CVodozadNotifierCore::SetInvitation(int idle, std::uint32_t vodozadid, std::uint32_t inviter,
                                         const std::wstring& title)
{
    m_idle = idle;
    m_vodozadId = vodozadid;
    m_inviter = inviter;
    m_title = title;
}

void CVodozadNotifierCore::StartTimer(int which, int intervalMs)
{
    // Each number has one slot in m_timers. Starting again without this would lose the old id, and
    // that timer could no longer be stopped.
    KillTimer(which);
    // Show's integer division can give an interval of 0, for example 10 ms over 25 steps; the
    // timer then gets 1 ms.
    const auto ms = static_cast<std::uint32_t>(intervalMs > 0 ? intervalMs : 1);
    switch (which) {
    case 1: m_timers[1] = m_loop.SetTimer(ms, [this] { OnShowTick(); }); break;
    case 2: m_timers[2] = m_loop.SetTimer(ms, [this] { OnStayEnd(); }); break;
    default: m_timers[3] = m_loop.SetTimer(ms, [this] { OnHideTick(); }); break;
    }
}

void CVodozadNotifierCore::KillTimer(int which)
{
    // An id of 0 means no timer is running, so stopping a timer twice does nothing.
    if (m_timers[which] != 0) {
        m_loop.KillTimer(m_timers[which]);
        m_timers[which] = 0;
    }
}

// Only a hidden pop-up starts a new slide. One that is sliding in carries on with the new text, a
// waiting one starts its stay again, and one sliding out jumps back to its full position.
void CVodozadNotifierCore::Show(const std::wstring& text, int timeToShow, int timeToStay, int timeToHide,
                                int /*increment*/)
{
    m_text = text;
    m_timeToShow = timeToShow;
    m_timeToStay = timeToStay;
    m_timeToHide = timeToHide;
    // The step intervals divide by the skin's size in steps.
    if (m_skinW < kStep || m_skinH < kStep)
        return;

    // A work area smaller than the screen shows which edge is taken. On a 1920 by 1080 screen, a
    // work area from y 0 to 1040 gives PLACE_BOTTOM, and one from y 40 to 1080 gives PLACE_TOP.
    m_work = m_view.GetWorkArea();
    int screenW = 0, screenH = 0;
    m_view.GetScreenSize(screenW, screenH);
    if (m_work.Width() < screenW && m_work.left == 0)
        m_placement = PLACE_RIGHT;
    else if (m_work.Width() < screenW)
        m_placement = PLACE_LEFT;
    else if (m_work.Height() < screenH && m_work.top != 0)
        m_placement = PLACE_TOP;
    else
        m_placement = PLACE_BOTTOM;

    switch (m_state) {
    case STATE_HIDDEN: {
        const bool sideways = m_placement == PLACE_LEFT || m_placement == PLACE_RIGHT;
        // The size check above guarantees at least one step. With 25 steps, a slide of 500 ms
        // ticks every 20 ms.
        const int steps = (sideways ? m_skinW : m_skinH) / kStep;
        m_showInterval = m_timeToShow / steps;
        m_hideInterval = m_timeToHide / steps;
        switch (m_placement) {
        // The start lies just outside the work area. With its bottom at 1040 and a skin 100 high,
        // PLACE_BOTTOM starts at y 1040 and is fully in at 940.
        case PLACE_RIGHT: m_startX = m_work.right; m_startY = m_work.bottom - m_skinH; break;
        case PLACE_LEFT: m_startX = m_work.left - m_skinW; m_startY = m_work.bottom - m_skinH; break;
        case PLACE_TOP: m_startX = m_work.right - m_skinW; m_startY = m_work.top - m_skinH; break;
        case PLACE_BOTTOM: m_startX = m_work.right - m_skinW; m_startY = m_work.bottom; break;
        }
        m_x = m_startX;
        m_y = m_startY;
        m_state = STATE_APPEARING;
        PlaceCurrent();
        StartTimer(1, m_showInterval);
        break;
    }
    case STATE_APPEARING:
        // The slide keeps its interval and position; the new stay time is read when the slide
        // ends.
        m_view.Redraw();
        break;
    case STATE_WAITING:
        m_view.Redraw();
        // A new text gets its own time to stay.
        if (m_timeToStay >= 0)
            StartTimer(2, m_timeToStay);
        else
            KillTimer(2);
        break;
    case STATE_DISAPPEARING:
        KillTimer(3);
        // Only the axis of the slide is set, since the ticks never move the other one.
        switch (m_placement) {
        case PLACE_RIGHT: m_x = m_work.right - m_skinW; break;
        case PLACE_LEFT: m_x = m_work.left; break;
        case PLACE_TOP: m_y = m_work.top; break;
        case PLACE_BOTTOM: m_y = m_work.bottom - m_skinH; break;
        }
        m_state = STATE_WAITING;
        PlaceCurrent();
        m_view.Redraw();
        if (m_timeToStay >= 0)
            StartTimer(2, m_timeToStay);
        break;
    }
}

bool CVodozadNotifierCore::FullyIn() const
{
    // Compares the distance travelled with the skin's size, using an inequality because the size
    // need not be a multiple of kStep and the last step may go past it.
    switch (m_placement) {
    case PLACE_TOP: return m_y - m_startY >= m_skinH;
    case PLACE_LEFT: return m_x - m_startX >= m_skinW;
    case PLACE_RIGHT: return m_x <= m_startX - m_skinW;
    case PLACE_BOTTOM: return m_y <= m_startY - m_skinH;
    }
    return true;
}

void CVodozadNotifierCore::PlaceCurrent()
{
    m_view.Place(m_x, m_y, m_skinW, m_skinH);
}

void CVodozadNotifierCore::OnShowTick()
{
    m_state = STATE_APPEARING;
    // Checked before the move so that a pop-up already in place is not pushed further, and again
    // after it so that the stay begins on the same tick.
    if (!FullyIn()) {
        switch (m_placement) {
        case PLACE_TOP: m_y += kStep; break;
        case PLACE_LEFT: m_x += kStep; break;
        case PLACE_RIGHT: m_x -= kStep; break;
        case PLACE_BOTTOM: m_y -= kStep; break;
        }
    }
    if (FullyIn()) {
        KillTimer(1);
        m_state = STATE_WAITING;
        // A stay of -1 keeps the pop-up out until it is clicked.
        if (m_timeToStay >= 0)
            StartTimer(2, m_timeToStay);
    }
    PlaceCurrent();
}

void CVodozadNotifierCore::OnStayEnd()
{
    KillTimer(2);
    m_state = STATE_DISAPPEARING;
    // This interval was worked out when the slide in began; a Show during the stay does not change
    // it.
    StartTimer(3, m_hideInterval);
}

// Reverses the slide one step per tick. At the end only a pop-up with m_idle 0 reports a refusal;
// with another value it disappears without a word to the owner.
void CVodozadNotifierCore::OnHideTick()
{
    m_state = STATE_DISAPPEARING;
    bool home = false;
    switch (m_placement) {
    case PLACE_BOTTOM: m_y += kStep; home = m_y >= m_startY; break;
    case PLACE_TOP: m_y -= kStep; home = m_y <= m_startY; break;
    case PLACE_LEFT: m_x -= kStep; home = m_x <= m_startX; break;
    case PLACE_RIGHT: m_x += kStep; home = m_x >= m_startX; break;
    }
    if (!home) {
        PlaceCurrent();
        return;
    }
    // The last step may have gone past the start, so the position is set back to it exactly.
    m_x = m_startX;
    m_y = m_startY;
    Hide();
    // Unanswered: the inviter hears no rather than nothing, and the pop-up is
    // free for the next invitation.
    if (m_idle == 0) {
        // The old value is kept for the report because m_idle changes before the owner is called;
        // a call back from the owner then finds this invitation closed.
        const int kind = m_idle;
        m_idle = 1;
        m_owner.RejectInvitation(kind, m_vodozadId, m_inviter);
        ShowNextQueued();
    }
}

// Works from any state, as it stops all three timers. It leaves m_idle and the invitation alone,
// so the caller has to settle those.
void CVodozadNotifierCore::Hide()
{
    for (int i = 1; i <= 3; ++i)
        KillTimer(i);
    m_view.Place(0, 0, 0, 0);
    m_view.HideWindow();
    m_state = STATE_HIDDEN;
    m_hovering = false;
}

// Coordinates are relative to the window and both ends count: (183, 5) is still close, (100, 50)
// is text and (100, 20) is neither. The numbers do not scale with the skin.
CVodozadNotifierCore::Zone CVodozadNotifierCore::ZoneAt(int x, int y)
{
    if (x >= 183 && x <= 193 && y >= 5 && y <= 15)
        return ZONE_CLOSE;
    if (x >= 2 && x <= 178 && y >= 25 && y <= 90)
        return ZONE_TEXT;
    return ZONE_NONE;
}

void CVodozadNotifierCore::OnMouseMove(int x, int y)
{
    m_zone = ZoneAt(x, y);
    // The window's hover notification comes 1 ms after the move.
    if (!m_hovering && m_zone != ZONE_NONE) {
        // Moving from a zone to the bare skin does not clear this; only leaving the window or Hide
        // does.
        m_hovering = true;
        m_view.Redraw();
    }
}

void CVodozadNotifierCore::OnMouseLeave()
{
    if (m_hovering) {
        m_hovering = false;
        m_view.Redraw();
    }
    m_zone = ZONE_NONE;
}

// The zone is worked out from the click itself, not from m_zone, so a click without a move before
// it still counts.
void CVodozadNotifierCore::OnLeftButtonUp(int x, int y)
{
    switch (ZoneAt(x, y)) {
    case ZONE_CLOSE: Answer(false); break;
    case ZONE_TEXT: Answer(true); break;
    case ZONE_NONE: break;
    }
}

void CVodozadNotifierCore::Answer(bool accept)
{
    // Hiding comes first so that ShowNextQueued finds STATE_HIDDEN and starts a fresh slide
    // instead of changing the text of the old pop-up.
    Hide();
    const int kind = m_idle;
    m_idle = 1;
    if (accept)
        m_owner.AcceptInvitation(kind, m_vodozadId, m_inviter);
    else
        m_owner.RejectInvitation(kind, m_vodozadId, m_inviter);
    ShowNextQueued();
}

// Returns false only when the queue is full. True means the invitation was shown, queued, already
// known, or refused at once for lack of a skin.
bool CVodozadNotifierCore::OfferInvitation(std::uint32_t vodozadid, std::uint32_t inviter, const std::wstring& text)
{
    if (IsIdle()) {
        ShowInvitation(Pending{vodozadid, inviter, text});
        return true;
    }
    if (vodozadid == m_vodozadId && inviter == m_inviter)
        return true;  // already shown; the first answer serves both
    for (auto& p : m_queue) {
        // Both ids must match. A repeat replaces the waiting text but keeps its place in the
        // queue.
        if (p.vodozadid == vodozadid && p.inviter == inviter) {
            p.text = text;
            return true;
        }
    }
    if (m_queue.size() >= kMaxQueued)
        return false;
    m_queue.push_back(Pending{vodozadid, inviter, text});
    return true;
}

void CVodozadNotifierCore::ShowInvitation(const Pending& p)
{
    // Without a skin nothing can be shown or clicked: the inviter is told no
    // instead of the invitation blocking every later one.
    if (m_skinW < kStep || m_skinH < kStep) {
        m_owner.RejectInvitation(0, p.vodozadid, p.inviter);
        return;
    }
    // The 0 makes a timeout count as a refusal in OnHideTick.
    SetInvitation(0, p.vodozadid, p.inviter, kInviteCaption);
    Show(p.text, kInviteShow, kInviteStay, kInviteHide, 1);
}

// IsIdle is asked here because the owner was called just before and may have offered another
// invitation meanwhile.
void CVodozadNotifierCore::ShowNextQueued()
{
    if (m_queue.empty() || !IsIdle())
        return;
    // Copied, because pop_front destroys the element that front refers to.
    const Pending next = m_queue.front();
    m_queue.pop_front();
    ShowInvitation(next);
}
