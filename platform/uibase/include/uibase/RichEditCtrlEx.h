#pragma once
// The rich edit of the conversations, on wxRichTextCtrl: message bodies in
// their face, size, colour and effects with emoticon codes drawn as images,
// pictures, answerable links (the ask entries of CRichEditLinks), and web
// addresses that open in the desktop's browser.
//
// Emoticons and pictures are image objects that carry a user value: an
// emoticon its index, a picture kPictureUserValue. GetText gives them back
// as their codes and "/:<bo>". A click on an ask link sends the parent an
// EVT_RICHEDIT_LINK event (id: the control's; code: ask type x 10 + link
// index; the link's record); a click on a detected http(s) address starts
// "xdg-open" with the address as its one argument, never through a shell.
//
// Positions are characters as the control counts them: a line break, an
// emoticon and a picture are one each.
//
// User-interface thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/image.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/weakref.h>

#include "uibase/EmotionText.h"
#include "uibase/KVUIBaseExport.h"
#include "uibase/RichEditLinks.h"
#include "ui/Gdi.h"
#include "ui/WinTypes.h"

// Effect bits of a message format: bit 0 bold, 1 italic, 2 underline,
// 3 strike-out.
enum : int { MSG_BOLD = 1, MSG_ITALIC = 2, MSG_UNDERLINE = 4, MSG_STRIKEOUT = 8 };

// Sets the four effects of a message's flags on a style, each on or off.
KVUIBASE_API void ApplyMsgFlags(wxRichTextAttr& a, int flags);

class KVUIBASE_API CRichEditLinkEvent : public wxCommandEvent {
public:
    CRichEditLinkEvent(wxEventType type = wxEVT_NULL, int id = 0) : wxCommandEvent(type, id) {}
    // Ask type x 10 + link index.
    int GetCode() const { return GetInt(); }
    const CAskLink* GetLink() const { return &m_link; }
    void SetLink(const CAskLink& link) { m_link = link; }
    wxEvent* Clone() const override { return new CRichEditLinkEvent(*this); }

private:
    CAskLink m_link;
};

wxDECLARE_EXPORTED_EVENT(KVUIBASE_API, EVT_RICHEDIT_LINK, CRichEditLinkEvent);

// The ask entries on the control.
class KVUIBASE_API CRichEditCtrlExBase : public wxRichTextCtrl, private IRichTextSink {
public:
    CRichEditCtrlExBase();
    ~CRichEditCtrlExBase() override;

    void ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                       UINT askType, UINT index, UINT param);
    void ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                         const std::wstring& linkText, UINT askType, UINT index, UINT param);
    void AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text, const std::wstring& linkText,
                     UINT askType, UINT index);
    bool FindAsk(UINT askType, CAskLink* record, UINT param) const;

protected:
    CRichEditLinks& Links() { return m_links; }
    // What the rich edit's URL attribute of an ask link holds.
    static wxString AskUrl(long linkId);
    static bool ParseAskUrl(const wxString& url, long& linkId);
    // The style of text in a format of the callers (the default style where
    // the mask names nothing).
    wxRichTextAttr StyleOf(const CRichFormat& format) const;

private:
    long InsertText(const std::wstring& text, const CRichFormat& format) override;
    void MakeLink(long start, long end, long linkId) override;
    void MakePlain(long start, long end, const CRichFormat& format) override;
    void ReplaceText(long start, long end, const std::wstring& text, const CRichFormat& format) override;

    CRichEditLinks m_links;
};

// One image object of the control.
struct CRichObject {
    long position = 0;
    int userValue = 0;
};

class KVUIBASE_API CRichEditCtrlEx : public CRichEditCtrlExBase {
public:
    CRichEditCtrlEx();
    CRichEditCtrlEx(wxWindow* parent, UINT id, const CRect& rect, bool readOnly = false);
    ~CRichEditCtrlEx() override;
    bool Create(wxWindow* parent, UINT id, const CRect& rect, bool readOnly = false);

    // The emoticon images (image i for code i).
    void SetImage(const CImageList& images);
    const CImageList& GetImage() const { return m_images; }
    const std::vector<std::wstring>& GetEmotions() const { return GetEmotionCodes(); }

    // Appends the body at the end on a line of its own, in that format (an
    // empty face with size 0: the default format), its emoticon codes as
    // images and, with address detection on, its web addresses as links;
    // the caret ends at the end. Sizes show within 6 to 72 points and faces
    // keep at most 32 characters.
    void AppendMsg(const std::wstring& text, const std::wstring& face, int size, COLORREF colour, int flags);
    // The emoticon of that index at the caret (its code as text when there
    // is no image for it).
    void InsertEmotion(int index);
    // A copy of the picture at the caret as an image object with the user
    // value; false for an empty picture.
    bool InsertPicture(const wxImage& picture, int userValue = kPictureUserValue);
    // Text at the caret in the default format.
    void InsertText(const std::wstring& text);

    void AutoURLDetect(bool on) { m_detectUrls = on; }
    bool IsAutoURLDetect() const { return m_detectUrls; }
    void ScrollToBottom();

    // An entry at the end of a long list: `write` fills a hidden control
    // with this one's styles, emoticons and address detection (empty at the
    // start), and its paragraphs are then added at the end of this control's
    // buffer on a line of their own, with their positions and layout worked
    // out for them alone, so that an append costs the same on a long list
    // as on an empty one (the control itself walks its whole buffer on every
    // insertion). The caret ends at the end and, with `scroll`, the view
    // shows the end. Ask links belong on this control itself, not in
    // `write`.
    void AppendEntry(const std::function<void(CRichEditCtrlEx&)>& write, bool scroll = true);

    // The whole text with the image objects as their codes.
    std::wstring GetText() const;
    // The current input format, in the units AppendMsg takes back.
    void GetMsgFormat(std::wstring& face, int& size, int& colour, int& flags) const;
    // The format typed text takes (and GetMsgFormat reads).
    void SetMsgFormat(const std::wstring& face, int size, COLORREF colour, int flags);
    // Empties the control, its links and its undo list, read-only or not.
    void ClearAllText();

    // The image objects in order, and the picture of one of them.
    std::vector<CRichObject> GetObjects() const;
    bool GetObjectImage(int index, wxImage& picture) const;
    // The first image object inside the selection (ends included); -1 for
    // none or no selection.
    int GetSelectedPicture() const;

private:
    void OnUrl(wxTextUrlEvent& ev);
    void InsertStyled(const std::wstring& text, const wxRichTextAttr& style);
    bool InsertImageObject(const wxImage& image, wxBitmapType type, int userValue);
    void InsertWithUrls(const std::wstring& text, const wxRichTextAttr& style);
    wxRichTextImage* ObjectAt(int index) const;
    // Every object of every paragraph in order (null for an empty one),
    // with whether it starts a paragraph; stops when visit gives false.
    void ForEachLeaf(const std::function<bool(wxRichTextObject*, bool)>& visit) const;
    // Moves the composer's paragraphs to the end of the buffer and lays out
    // only them.
    void TakeComposed();

    CImageList m_images{kEmotionSize};
    bool m_detectUrls = false;
    // Where AppendEntry writes an entry first; made on the first one.
    wxWeakRef<CRichEditCtrlEx> m_composer;
    // What appended entries are measured on.
    wxBitmap m_measureBitmap{1, 1};
};

// The emoticon strip beside the programs ("Languages/emotions.bmp") cut into
// the list with its mask colour RGB(0, 128, 128); false (list left empty)
// when the strip is missing.
KVUIBASE_API bool LoadEmotionImages(CImageList& list);
