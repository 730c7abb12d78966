#pragma once
// The display environment of the programs whose windows are skinned: the
// GUI started with the BlueStreak skin of a folder loaded and a thread loop
// of the user-interface thread, both gone before the GUI stops.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "ui/Gdi.h"
#include "ui/WxThreadLoop.h"
#include "uitest/DisplayTest.h"

namespace kvtest {

// skinFolder ends with "/"; loop lives as long as the GUI.
inline GuiOptions SkinnedGui(std::string programName, std::wstring skinFolder, std::unique_ptr<CWxThreadLoop>& loop,
                             bool startWindowManager = true)
{
    GuiOptions o;
    o.programName = std::move(programName);
    o.startWindowManager = startWindowManager;
    o.afterStart = [skinFolder, &loop] {
        EnsureImageHandlers();
        InitSkin();
        SkinStore().SetBaseFolder(skinFolder);
        ASSERT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
        loop = std::make_unique<CWxThreadLoop>();
    };
    o.beforeStop = [&loop] {
        loop.reset();
        UnInitSkin();
    };
    return o;
}

}  // namespace kvtest
