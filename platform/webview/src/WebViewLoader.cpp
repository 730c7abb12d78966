/*
 * Loads the web-view module on first need and forwards each request through the function table the
 * module exports. The methods that need the engine reach it through Load(), so callers need no
 * set-up call and may ask in any order. The free functions at the end share one loader, and with
 * it one load attempt and one error text.
 */
#include "webview/WebView.h"

#include <dlfcn.h>

#include "WebViewModuleEntry.h"

namespace kvweb {

CWebViewLoader::CWebViewLoader(std::string moduleName) : m_moduleName(std::move(moduleName)) {}

const WebViewModuleEntry* CWebViewLoader::Load()
{
    if (m_tried)
        return m_entry;
    // Set before the attempt, so a failure sticks: later calls return null without another dlopen,
    // and m_error keeps the first reason.
    m_tried = true;
    // A bare name: the dynamic linker searches as for the libraries this
    // object was linked with (its run path, then the system's folders).
    void* handle = dlopen(m_moduleName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        m_error = why ? why : m_moduleName + ": cannot be loaded";
        return nullptr;
    }
    const auto* entry = static_cast<const WebViewModuleEntry*>(dlsym(handle, kWebViewModuleSymbol));
    if (!entry) {
        m_error = m_moduleName + ": no " + kWebViewModuleSymbol;
    } else if (entry->version != kWebViewModuleVersion) {
        m_error = m_moduleName + ": version " + std::to_string(entry->version) + ", expected " +
                  std::to_string(kWebViewModuleVersion);
    } else {
        // The handle stays open here, since m_entry points into the module's own memory; only the
        // refusals reach dlclose.
        m_entry = entry;
        return m_entry;
    }
    dlclose(handle);
    return nullptr;
}

bool CWebViewLoader::EngineAvailable()
{
    const WebViewModuleEntry* entry = Load();
    return entry && entry->engineAvailable();
}

std::unique_ptr<IWebView> CWebViewLoader::CreateWebView(wxWindow* parent, int id, const wxPoint& pos,
                                                        const wxSize& size, WebViewEvents events)
{
    // Once this passes, Load() has set m_entry, so it can be used directly.
    if (!EngineAvailable())
        return nullptr;
    return std::unique_ptr<IWebView>(m_entry->create(parent, id, pos, size, std::move(events)));
}

int CWebViewLoader::EngineVersion()
{
    int major = 0, minor = 0;
    if (!EngineAvailable() || !m_entry->engineVersion(major, minor))
        return 0;
    // Version 2.38 gives 2 * 10 + 38 = 58; 0 stands for no engine or no version.
    return major * 10 + minor;
}

namespace {

CWebViewLoader& ProcessLoader()
{
    static CWebViewLoader loader("libKVWebView.so");
    return loader;
}

}  // namespace

bool EngineAvailable()
{
    return ProcessLoader().EngineAvailable();
}

std::unique_ptr<IWebView> CreateWebView(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size,
                                        WebViewEvents events)
{
    return ProcessLoader().CreateWebView(parent, id, pos, size, std::move(events));
}

std::string EngineError()
{
    return ProcessLoader().Error();
}

int EngineVersion()
{
    return ProcessLoader().EngineVersion();
}

}  // namespace kvweb
