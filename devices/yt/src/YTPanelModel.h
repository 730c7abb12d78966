#pragma once
// What the control panel decides, without a window: which button is hot,
// which press is under way, the speed and what the owner is told.
//
// A press on a button holds the mouse until its release, wherever that
// happens, and the release reports that button's release code, also when
// the mouse is taken away meanwhile; so a decoder never keeps turning after
// the user let go. Speed dragging and its report belong to a press that
// began on the speed bar. User-interface thread.
#include "ui/WinTypes.h"

class IDlgYTNotify;

class CYTPanelModel {
public:
    static constexpr int kButtons = 9;
    static constexpr int kButtonWidth = 16;
    static constexpr int kButtonHeight = 17;
    static constexpr int kBarLeft = kButtons * kButtonWidth;  // the bar starts where the buttons end
    static constexpr int kSpeedMax = 100;

    // Press and release codes of the buttons, left to right.
    static int PressCode(int button);
    static int ReleaseCode(int button) { return PressCode(button) + 100; }

    explicit CYTPanelModel(IDlgYTNotify* notify) : m_notify(notify) {}

    void Resize(int width, int height);
    // Client coordinates; events held by the mouse capture may lie outside.
    void OnMouseMove(int x, int y);
    void OnLeftDown(int x, int y);
    void OnLeftUp(int x, int y);
    void OnCaptureLost();
    void OnMouseLeave();
    void SetSpeed(int speed);

    int GetHot() const { return m_hot; }
    int GetSpeed() const { return m_speed; }
    // True while a press is under way: the window holds the mouse meanwhile.
    bool IsPressing() const { return m_press != Press::None; }

    // The bar's frame (a one-pixel outline) and its inside, filled white over
    // speed / 100 of its width.
    CRect FrameRect() const { return CRect(kBarLeft, 1, m_width, 15); }
    CRect BarRect() const { return CRect(kBarLeft + 1, 2, m_width - 1, 14); }
    CRect FillRect() const;
    CRect CellRect(int button) const { return CRect(button * kButtonWidth, 0, (button + 1) * kButtonWidth, kButtonHeight); }

private:
    enum class Press { None, Button, Bar };

    int ButtonAt(int x, int y) const;
    bool OnBar(int x, int y) const;
    void DragTo(int x);
    void EndPress();

    IDlgYTNotify* m_notify;
    int m_width = 0;
    int m_height = 0;
    int m_hot = -1;
    int m_speed = 50;
    Press m_press = Press::None;
    int m_pressed = -1;
};
