#pragma once
// What libKVWebView.so exports, under one name, to the loader of the
// program or library that links the web-view layer. The version changes
// with the layout, so that a module left from another build is refused
// instead of called wrongly.
#include "webview/WebView.h"

namespace kvweb {

inline constexpr int kWebViewModuleVersion = 4;
inline constexpr const char* kWebViewModuleSymbol = "KVWebViewModule";

struct WebViewModuleEntry {
    int version;
    bool (*engineAvailable)();
    // Owned by the caller; null when the engine cannot make a browser.
    IWebView* (*create)(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, WebViewEvents events);
    // The engine's major and minor version; false when it has none to give.
    bool (*engineVersion)(int& major, int& minor);
};

}  // namespace kvweb
