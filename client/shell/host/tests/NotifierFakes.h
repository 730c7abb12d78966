#pragma once
// A screen for the invitation notifier: a 1280 x 1024 screen whose task bar
// takes the bottom 40 pixels unless a test moves it.
#include <vector>

#include "shell/host/VodozadNotifierCore.h"

class FakeNotifierView : public INotifierView {
public:
    NotifierRect work{0, 0, 1280, 984};
    int screenW = 1280, screenH = 1024;
    struct Placement {
        int x, y, w, h;
    };
    std::vector<Placement> placed;
    int hides = 0;
    int redraws = 0;

    NotifierRect GetWorkArea() override { return work; }
    void GetScreenSize(int& w, int& h) override
    {
        w = screenW;
        h = screenH;
    }
    void Place(int x, int y, int w, int h) override { placed.push_back({x, y, w, h}); }
    void HideWindow() override { ++hides; }
    void Redraw() override { ++redraws; }
};
