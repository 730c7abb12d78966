#pragma once
// The input of the session window: text, emoticons and pictures, at most
// 32767 characters (pasted text past it is cut). Return sends or breaks the
// line by the pane's choice of send key; every key is stamped for the
// typing notice. Its message text names each emoticon by its code and each
// picture by "/:<bo>"; the pictures come with it in order.
//
// User-interface thread.
#include <functional>
#include <memory>
#include <vector>

#include "TypingWatcher.h"
#include "uibase/RichEditCtrlEx.h"

class wxMenu;

class CMsgRichEdit : public CRichEditCtrlEx {
public:
    enum : UINT { IDC = 1003 };
    enum : int { ID_CUT = 1000, ID_COPY = 1001, ID_PASTE = 1002, ID_SAVE_PICTURE = 1003 };
    static constexpr long kMaxChars = 32767;

    // returnKey: Return was pressed (control: with Control); true when it
    // was taken as a send. keyInput: the typing notice (1 typing, 0 no more).
    CMsgRichEdit(wxWindow* parent, const CRect& rect, IThreadLoop& loop, std::function<bool(bool)> returnKey,
                 std::function<void(std::uint8_t)> keyInput);
    ~CMsgRichEdit() override;

    // The text with the objects as codes and "/:<bo>", and the pictures;
    // pictureCount counts every picture object, readable or not.
    void GetMessageText(std::wstring& text, std::vector<wxImage>& pictures, std::size_t& pictureCount) const;
    // A copy of the picture at the caret.
    bool InsertPicture(const wxImage& picture) { return CRichEditCtrlEx::InsertPicture(picture, kPictureUserValue); }
    void FocusInput();
    // A line break at the caret.
    void BreakLine();
    void StopWatcher();

    wxMenu* BuildMenu();
    void DoCommand(int id);

private:
    void OnKeyDown(wxKeyEvent& ev);
    void OnChar(wxKeyEvent& ev);
    void OnContextMenu(wxContextMenuEvent& ev);

    std::function<bool(bool)> m_returnKey;
    std::unique_ptr<CTypingWatcher> m_watcher;
};
