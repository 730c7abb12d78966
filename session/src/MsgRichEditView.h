#pragma once
// The conversation's history: a read-only rich edit in which every entry is
// a header line (who, when) and the body: the peer's lines, the user's own,
// stored offline messages, the last stored lines when the window opens,
// system lines and (through the message view) invitations with links.
// Emoticon codes show as images, the pictures of rich messages as
// pictures; a small context menu selects, copies, clears and saves a
// picture as a BMP file. Entries go in through the control's AppendEntry,
// so that a long conversation appends as quickly as a short one.
//
// User-interface thread.
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>

#include "ui/Gdi.h"
#include "uibase/RichEditCtrlEx.h"

class wxMenu;

// A rich message's pictures in text order; a null entry is a picture that
// did not decode and shows nothing.
using CPictureList = std::list<std::unique_ptr<CBitmap>>;

// Asks where (a BMP file, "bmp" added to a name without an extension) and
// writes the picture there at 24 bits per pixel; false when cancelled or
// not written.
bool AskAndSavePicture(wxWindow* owner, const wxImage& picture);

class CMsgRichEditView : public CRichEditCtrlEx {
public:
    enum : UINT { IDC = 29001 };
    enum : int { ID_SELECT_ALL = 1000, ID_COPY = 1001, ID_CLEAR_ALL = 1002, ID_SAVE_PICTURE = 1003 };
    static constexpr COLORREF kMessageHeader = 0xF00000;  // RGB(0, 0, 240)
    static constexpr COLORREF kSystemHeader = 0x0000FF;   // RGB(255, 0, 0)
    static constexpr COLORREF kSystemText = 0x545454;

    CMsgRichEditView(wxWindow* parent, const CRect& rect);

    void AppendSystemLine(const std::wstring& title, const std::wstring& text);
    void AppendPeerMessage(const std::wstring& name, const std::wstring& text, const std::wstring& face, int size,
                           COLORREF colour, int flags);
    void AppendOwnMessage(const std::wstring& peerName, const std::wstring& text, const std::wstring& face, int size,
                          COLORREF colour, int flags);
    // The body shows in Tahoma 9 black whatever the message's font.
    void AppendOfflineMessage(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                              const std::wstring& face, int size, COLORREF colour, int flags);
    void AppendHistoryLine(const std::wstring& from, const std::wstring& to, const std::wstring& text,
                           const std::wstring& timeText, const std::wstring& face, int size, COLORREF colour,
                           int flags);
    void AppendHistoryEnd();
    void AppendPeerRichMessage(const std::wstring& name, const std::wstring& text, CPictureList& pictures,
                               const std::wstring& face, int size, COLORREF colour, int flags);
    void AppendOwnRichMessage(const std::wstring& peerName, const std::wstring& text, CPictureList& pictures,
                              const std::wstring& face, int size, COLORREF colour, int flags);

    // The text at the caret with its emoticons and, for each "/:<bo>", the
    // next picture of the list (which it takes); the message's font over
    // the whole range unless the face is empty or the size 0.
    void InsertRichText(const std::wstring& text, CPictureList& pictures);
    void InsertFormattedText(const std::wstring& text, CPictureList& pictures, const std::wstring& face, int size,
                             COLORREF colour, int flags);
    void AppendFormattedText(const std::wstring& text, CPictureList& pictures, const std::wstring& face, int size,
                             COLORREF colour, int flags);
    // Empty, read-only, nothing to undo.
    void ClearAll();

    // The context menu as it stands now; the chosen command.
    wxMenu* BuildMenu();
    void DoCommand(int id);
    // The picture of that object as a 24-bit BMP file; false when it cannot
    // be read or written.
    bool SavePictureAs(int objectIndex, const std::wstring& path) const;

    // The header's time text of a moment: " %Y-%m-%d %H:%M:%S".
    static std::wstring TimeSuffix(std::time_t when);

private:
    void OnContextMenu(wxContextMenuEvent& ev);
};
