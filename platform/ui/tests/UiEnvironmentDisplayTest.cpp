// The window layer's process set-up on a real X server: GDK starts without
// loading a GL driver, the programs started afterwards see the environment
// as it was, and a window that renders with GL still gets its context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <wx/frame.h>
#include <wx/glcanvas.h>

#include <GL/gl.h>

#include "MappedFiles.h"
#include "ui/UiEnvironment.h"
#include "uitest/DisplayTest.h"

namespace {

// What the test was started with, read before the set-up changes it; the
// set-up runs before GTK starts, as the skin library's does.
const std::optional<std::string> kOutsideGdkGl = [] {
    const char* value = std::getenv("GDK_GL");
    std::optional<std::string> outside = value ? std::optional<std::string>(value) : std::nullopt;
    PrepareUiEnvironment();
    return outside;
}();

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(
    new kvtest::GuiEnvironment(kvtest::GuiOptions{"ui_environment_display_tests", false, {}, {}}));

const std::initializer_list<std::string_view> kGLDriver = {"libGLX_mesa", "swrast_dri", "kms_swrast_dri", "libLLVM"};

TEST(UiEnvironment, GtkStartsWithoutAGLDriverAndLeavesTheEnvironmentAsItWas)
{
    if (kOutsideGdkGl)
        GTEST_SKIP() << "GDK_GL was set from outside: " << *kOutsideGdkGl;
    EXPECT_EQ(std::getenv("GDK_GL"), nullptr);
    EXPECT_EQ(kvtest::MappedLibraries(kvtest::MappedFiles(), kGLDriver), "");
}

TEST(UiEnvironment, AWindowThatRendersWithGLMakesItsContextWhenItOpens)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"gl", wxPoint(60, 60), wxSize(160, 120));
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes)) {
        frame->Destroy();
        GTEST_SKIP() << "the X server offers no GL visual";
    }
    auto* canvas = new wxGLCanvas(frame, attributes, wxID_ANY, wxPoint(0, 0), wxSize(160, 120));
    frame->Show();
    ASSERT_TRUE(kvtest::WaitUntil([canvas] { return canvas->IsShownOnScreen(); }));
    wxGLContext context(canvas);
    ASSERT_TRUE(context.IsOK());
    ASSERT_TRUE(canvas->SetCurrent(context));
    EXPECT_NE(glGetString(GL_VERSION), nullptr);
    EXPECT_NE(kvtest::MappedLibraries(kvtest::MappedFiles(), {"libGLX_mesa"}), "");
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(canvas->SwapBuffers());
    frame->Destroy();
    EXPECT_TRUE(kvtest::WaitUntil(kvtest::Settled()));
}

}  // namespace
