#pragma once
// One board for the fuzz targets: a fake canvas, a headless loop current on
// the fuzzing thread, a page folder below the temporary folder and a small
// page limit, so that a run spends its time on parsing, not on pages.
#include <cstdlib>
#include <string>

#include "FakeCanvas.h"
#include "base/HeadlessLoop.h"
#include "base/TextConv.h"
#include "base/ThreadLoop.h"
#include "whiteboard/WBImpl.h"

struct CFuzzBoard {
    CFuzzBoard() : scope(&loop), engine(canvas, WBEngineOptions{64, Folder()}) { engine.Create(320, 240); }
    static std::wstring Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        return FSPath2WCS(std::string(tmp ? tmp : "/tmp") + "/kvwb-fuzz/");
    }
    CHeadlessLoop loop;
    CScopedThreadLoop scope;
    CFakeCanvas canvas;
    CWBImpl engine;
};
