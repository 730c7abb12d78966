#pragma once
// The read-only message list of the vodozad chat: every entry is a header
// line (lead-in and time stamp, blue Tahoma 9) and the body in its sender's
// format with emoticons as pictures.
//
// A vodozad's discussion grows to thousands of entries: every entry goes in
// through the control's AppendEntry, which costs the same on a long list as
// on an empty one.
//
// User-interface thread.
#include <cstdint>
#include <ctime>
#include <string>

#include "chat/ChatMessage.h"
#include "uibase/RichEditCtrlEx.h"

class wxMenu;

class CRichEditList : public CRichEditCtrlEx {
public:
    enum : int { ID_SELECT_ALL = 1024, ID_COPY = 1025, ID_SAVE_TEXT = 1026, ID_CLEAR = 1027 };

    CRichEditList(wxWindow* parent, UINT id, const CRect& rect);

    void AppendNotice(const std::wstring& caption, const std::wstring& text, std::time_t now);
    void AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                        const CChatFormat& format);
    void AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format, std::time_t now);

    // The context menu as it stands now (copy greyed without a selection).
    wxMenu* BuildMenu();
    void DoCommand(int id);
    // The plain text (pictures leave nothing) in the ANSI code page; false
    // when the file cannot be written (nothing is reported).
    bool SaveAsText(const std::wstring& path);

private:
    void AddEntry(const std::wstring& header, const std::wstring& text, const std::wstring& face, int size,
                  COLORREF colour, int flags);
    void OnContextMenu(wxContextMenuEvent& ev);
};
