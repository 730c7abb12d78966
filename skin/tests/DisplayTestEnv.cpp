/*
 * Registers, during static initialisation, a GoogleTest environment that starts the GUI, loads the
 * skin once it is up and shuts the skin down before it stops; picture comparisons use this
 * library's own reference folder.
 */
#include "DisplayTestEnv.h"

#include <gtest/gtest.h>

#include "skin/SkinApi.h"
#include "skin/SkinStore.h"

namespace {

kvtest::GuiOptions SkinGui()
{
    kvtest::GuiOptions o;
    o.programName = "skin_display_tests";
    o.afterStart = [] {
        InitSkin();
        SkinStore().SetBaseFolder(wxString::FromUTF8(KV_SKIN_DIR "/").ToStdWstring());
        ASSERT_TRUE(LoadSkin(L"BlueStreak.xml", L""));
    };
    o.beforeStop = [] { UnInitSkin(); };
    return o;
}

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new kvtest::GuiEnvironment(SkinGui()));

}  // namespace

void ExpectMatchesReference(const wxImage& shot, const std::string& name)
{
    kvtest::ExpectImageMatchesReference(shot, KV_SKIN_TEST_DATA, name);
}
