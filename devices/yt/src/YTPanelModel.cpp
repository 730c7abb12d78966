/*
 * Turns mouse events on the panel into command codes and speed reports for the owner. A left press
 * is settled once, as a button or a bar press, and stays so until EndPress, wherever the mouse
 * goes meanwhile. Button presses report at once and again at their end, while a bar drag reports
 * its speed only at the end.
 */
#include "YTPanelModel.h"

#include <algorithm>

#include "yt/KVYT.h"

int CYTPanelModel::PressCode(int button)
{
    static const int kCodes[kButtons] = {YT_PAN_LEFT,  YT_PAN_RIGHT,   YT_TILT_DOWN, YT_TILT_UP, YT_AUTO,
                                         YT_FOCUS_NEAR, YT_FOCUS_FAR, YT_ZOOM_IN,   YT_ZOOM_OUT};
    return button >= 0 && button < kButtons ? kCodes[button] : 0;
}

void CYTPanelModel::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
}

int CYTPanelModel::ButtonAt(int x, int y) const
{
    // A window narrower than the buttons cuts them off. Otherwise x = 40 gives button 2.
    if (x < 0 || y < 0 || y >= m_height || x >= std::min(m_width, kBarLeft))
        return -1;
    return x / kButtonWidth;
}

bool CYTPanelModel::OnBar(int x, int y) const
{
    return x >= kBarLeft && x < m_width && y >= 0 && y < m_height;
}

CRect CYTPanelModel::FillRect() const
{
    const CRect bar = BarRect();
    if (bar.IsRectEmpty())
        return {};
    // At a window width of 200 the bar is 54 wide, so speed 50 fills 27 pixels.
    return CRect(bar.left, bar.top, bar.left + bar.Width() * m_speed / kSpeedMax, bar.bottom);
}

void CYTPanelModel::DragTo(int x)
{
    const CRect bar = BarRect();
    if (bar.IsRectEmpty())
        return;
    // A captured drag may leave the bar, hence the limit to 0 and 100.
    m_speed = std::clamp(kSpeedMax * (x - bar.left) / bar.Width(), 0, kSpeedMax);
}

void CYTPanelModel::OnMouseMove(int x, int y)
{
    m_hot = ButtonAt(x, y);
    if (m_press == Press::Bar)
        DragTo(x);
}

void CYTPanelModel::OnLeftDown(int x, int y)
{
    // A second button press while one is held (a double click) starts
    // nothing new.
    if (m_press != Press::None)
        return;
    m_hot = ButtonAt(x, y);
    if (m_hot >= 0) {
        m_press = Press::Button;
        m_pressed = m_hot;
        if (m_notify)
            m_notify->OnYTCommand(PressCode(m_pressed));
    } else if (OnBar(x, y)) {
        m_press = Press::Bar;
        DragTo(x);
    }
}

void CYTPanelModel::OnLeftUp(int x, int y)
{
    // The last position counts: a bar drag moves there before its speed is reported.
    OnMouseMove(x, y);
    EndPress();
}

void CYTPanelModel::OnCaptureLost()
{
    EndPress();
}

void CYTPanelModel::OnMouseLeave()
{
    if (m_press == Press::None)
        m_hot = -1;
}

void CYTPanelModel::EndPress()
{
    // The press is cleared before the owner is told, so a second end, such as a capture loss after
    // the release, reports nothing.
    const Press press = m_press;
    const int pressed = m_pressed;
    m_press = Press::None;
    m_pressed = -1;
    if (!m_notify)
        return;
    if (press == Press::Button)
        m_notify->OnYTCommand(ReleaseCode(pressed));
    else if (press == Press::Bar)
        m_notify->OnYTSpeed(m_speed);
}

void CYTPanelModel::SetSpeed(int speed)
{
    m_speed = std::clamp(speed, 0, kSpeedMax);
}
