#pragma once
// The session window as a drop target for files: the first file dropped
// goes to the window, whole, however long its path; the others are not
// sent. The drop always counts as taken.
//
// User-interface thread.
#include <functional>
#include <string>

#include <wx/dnd.h>

class CFirstFileDropTarget : public wxFileDropTarget {
public:
    explicit CFirstFileDropTarget(std::function<void(const std::wstring&)> first) : m_first(std::move(first)) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override
    {
        if (!files.empty() && m_first)
            m_first(files[0].ToStdWstring());
        return true;
    }

private:
    std::function<void(const std::wstring&)> m_first;
};
