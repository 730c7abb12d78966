#pragma once
// The web pane at the end of the session window's tool-bar strip: a plain
// child window that holds the browser view. It loads an address unless a
// page was loaded already and the caller does not force it; a close request
// leaves it where it is (the session window deletes it).
//
// User-interface thread.
#include <string>

#include <wx/window.h>

#include "ui/WinTypes.h"

class COrbHtmlView;

class CHtmlWnd : public wxWindow {
public:
    CHtmlWnd() = default;

    bool Create(wxWindow* parent, const CRect& rect, UINT id);
    void Navigate(const std::wstring& address, bool force);
    // Nothing: the pane goes only when its owner deletes it.
    void Close() {}

    const std::wstring& GetUrl() const { return m_url; }
    bool IsLoaded() const { return m_loaded; }
    COrbHtmlView* GetView() const { return m_view; }

private:
    void OnSize(wxSizeEvent& ev);

    std::wstring m_url;
    COrbHtmlView* m_view = nullptr;
    bool m_loaded = false;
    bool m_created = false;
};
