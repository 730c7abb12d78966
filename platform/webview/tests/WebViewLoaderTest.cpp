// The loader's refusals, without a display: nothing it cannot use is called.
#include <gtest/gtest.h>

#include "webview/WebView.h"

namespace {

TEST(WebViewLoader, RefusesAModuleItCannotUseAndDoesNotTryAgain)
{
    struct Case {
        const char* module;
        const char* error;  // part of the reason given
    };
    const Case cases[] = {
        {"libKVNoSuchWebView.so", "libKVNoSuchWebView.so"},
        // A library that loads but is not a web-view module.
        {"libc.so.6", "no KVWebViewModule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        kvweb::CWebViewLoader loader(c.module);
        EXPECT_TRUE(loader.Error().empty());
        EXPECT_FALSE(loader.EngineAvailable());
        EXPECT_NE(loader.Error().find(c.error), std::string::npos) << loader.Error();
        EXPECT_EQ(loader.CreateWebView(nullptr, 1, wxDefaultPosition, wxDefaultSize, {}), nullptr);
        EXPECT_FALSE(loader.EngineAvailable());
    }
}

}  // namespace
