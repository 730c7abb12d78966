/*
 * Extends wxRichTextCtrl with emotion images, pictures, web addresses and ask links. Text goes in
 * through InsertStyled and InsertWithUrls; an image carries a number as a property, from which
 * GetText gets its code back. AppendEntry lets the caller write into a hidden composer control,
 * then TakeComposed clones the finished paragraphs into this control and, where it can, lays out
 * only those. Ask links hold a record id in their URL, the records themselves stay in m_links, and
 * OnUrl brings the two together on a click.
 */
#include "uibase/RichEditCtrlEx.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>

#include <wx/cmdproc.h>
#include <wx/dcmemory.h>

#include "base/Paths.h"
#include "process/Process.h"

wxDEFINE_EVENT(EVT_RICHEDIT_LINK, CRichEditLinkEvent);

namespace {

const wxString kAskScheme = wxS("kvask:");
const wxString kUserValue = wxS("uservalue");
// The colour of a link that can be clicked.
const wxColour kLinkColour(0, 0, 255);

// AppendMsg clamps a given point size to these bounds, so 200 becomes 72. Face names are cut to
// kMaxFace characters.
constexpr int kMinPoints = 6;
constexpr int kMaxPoints = 72;
constexpr std::size_t kMaxFace = 32;

// Only the text is lowered, so the prefix must be given in lower case. A text that ends before the
// prefix does is no match.
bool StartsWithNoCase(const std::wstring& text, std::size_t at, const wchar_t* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (at + i >= text.size() ||
            static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[at + i]))) != prefix[i])
            return false;
    return true;
}

// Where an address that starts at `at` ends: at white space, at characters
// that close a text or a tag, at anything outside ASCII; trailing
// punctuation belongs to the sentence.
std::size_t UrlEnd(const std::wstring& text, std::size_t at)
{
    std::size_t end = at;
    while (end < text.size()) {
        const wchar_t c = text[end];
        if (c <= L' ' || c >= 0x7F || c == L'<' || c == L'>' || c == L'"' || c == L'\'')
            break;
        ++end;
    }
    // A closing bracket belongs to the address only when it opened one.
    while (end > at) {
        const wchar_t last = text[end - 1];
        // The scan above stops at control characters, so last is never the null character, which
        // wcschr would find at the end of its set.
        if (std::wcschr(L".,;:!?", last)) {
            --end;
            continue;
        }
        if (last == L')') {
            const auto opened =
                std::count(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), L'(');
            const auto closed =
                std::count(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end), L')');
            if (closed > opened) {
                --end;
                continue;
            }
        }
        break;
    }
    return end;
}

}  // namespace

// --- ask entries ---

CRichEditCtrlExBase::CRichEditCtrlExBase() : m_links(*this) {}
CRichEditCtrlExBase::~CRichEditCtrlExBase() = default;

// Record 42 becomes "kvask:42"; ParseAskUrl is the inverse and both must keep the same form.
wxString CRichEditCtrlExBase::AskUrl(long linkId)
{
    return kAskScheme + wxString::Format("%ld", linkId);
}

// The whole rest after the scheme has to be a number: "kvask:12x" and a bare "kvask:" are refused,
// as is any other scheme.
bool CRichEditCtrlExBase::ParseAskUrl(const wxString& url, long& linkId)
{
    wxString rest;
    return url.StartsWith(kAskScheme, &rest) && rest.ToLong(&linkId);
}

void CRichEditCtrlExBase::ReplaceToLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                        const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    m_links.ReplaceToLink(mask, effects, colour, text, linkText, askType, index, param);
}

void CRichEditCtrlExBase::ReplaceToNoLink(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                          const std::wstring& linkText, UINT askType, UINT index, UINT param)
{
    m_links.ReplaceToNoLink(mask, effects, colour, text, linkText, askType, index, param);
}

void CRichEditCtrlExBase::AddLinkText(UINT mask, UINT effects, COLORREF colour, const std::wstring& text,
                                      const std::wstring& linkText, UINT askType, UINT index)
{
    m_links.AddLinkText(mask, effects, colour, text, linkText, askType, index);
}

bool CRichEditCtrlExBase::FindAsk(UINT askType, CAskLink* record, UINT param) const
{
    return m_links.FindAsk(askType, record, param);
}

// Starts from the default style and changes only what the mask names. With CFM_BOLD in the mask
// and no CFE_BOLD in the effects the weight is set to normal; without CFM_BOLD the default weight
// stays, whatever the effects say.
wxRichTextAttr CRichEditCtrlExBase::StyleOf(const CRichFormat& format) const
{
    wxRichTextAttr a = GetDefaultStyleEx();
    if (format.mask & CFM_COLOR)
        a.SetTextColour(ToWx(format.colour));
    if (format.mask & CFM_BOLD)
        a.SetFontWeight((format.effects & CFE_BOLD) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    if (format.mask & CFM_ITALIC)
        a.SetFontStyle((format.effects & CFE_ITALIC) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    if (format.mask & CFM_UNDERLINE)
        a.SetFontUnderlined((format.effects & CFE_UNDERLINE) != 0);
    return a;
}

// Writes at the caret and returns the position where the text begins, read before WriteText moves
// the caret on. The insertion stays out of the undo history.
long CRichEditCtrlExBase::InsertText(const std::wstring& text, const CRichFormat& format)
{
    const long at = GetInsertionPoint();
    BeginSuppressUndo();
    BeginStyle(StyleOf(format));
    WriteText(text);
    EndStyle();
    EndSuppressUndo();
    return at;
}

void CRichEditCtrlExBase::MakeLink(long start, long end, long linkId)
{
    // SetStyleEx takes the range as [start, end) and makes it inclusive itself.
    wxRichTextAttr a;
    a.SetURL(AskUrl(linkId));
    a.SetTextColour(kLinkColour);
    a.SetFontUnderlined(true);
    // Characters only: the paragraph's own attributes stay as they are when a link covers part or
    // all of it.
    SetStyleEx(wxRichTextRange(start, end), a, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
}

void CRichEditCtrlExBase::MakePlain(long start, long end, const CRichFormat& format)
{
    // SetStyleEx takes the range as [start, end) and makes it inclusive itself.
    const wxRichTextRange range(start, end);
    // The flags name the attributes to take away; their values play no part. The URL has to be
    // removed this way, since the second pass only sets colour and underline and would leave the
    // text clickable.
    wxRichTextAttr gone;
    gone.SetFlags(wxTEXT_ATTR_URL | wxTEXT_ATTR_FONT_UNDERLINE | wxTEXT_ATTR_TEXT_COLOUR);
    SetStyleEx(range, gone, wxRICHTEXT_SETSTYLE_REMOVE | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
    wxRichTextAttr plain;
    // Without a colour in the format the text gets that of the default style, so the link colour
    // does not stay behind.
    plain.SetTextColour((format.mask & CFM_COLOR) ? ToWx(format.colour) : GetDefaultStyleEx().GetTextColour());
    plain.SetFontUnderlined(false);
    SetStyleEx(range, plain, wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
}

// Swaps [start, end) for the new text and puts the caret back where the user had it, as far as the
// text there still exists.
void CRichEditCtrlExBase::ReplaceText(long start, long end, const std::wstring& text, const CRichFormat& format)
{
    const long caret = GetInsertionPoint();
    BeginSuppressUndo();
    Remove(start, end);
    // WriteText writes at the caret, so the caret has to stand at the gap first.
    SetInsertionPoint(start);
    BeginStyle(StyleOf(format));
    WriteText(text);
    EndStyle();
    EndSuppressUndo();
    // A caret behind the replaced part moves by the difference in length: with 10 to 15 replaced
    // by 3 characters, 20 becomes 18. A caret before or inside the part keeps its number, limited
    // below to the end of the text.
    const long moved = caret >= end ? caret - (end - start) + static_cast<long>(text.size()) : caret;
    SetInsertionPoint(std::min(moved, GetLastPosition()));
}

// --- the control ---

CRichEditCtrlEx::CRichEditCtrlEx() = default;

CRichEditCtrlEx::CRichEditCtrlEx(wxWindow* parent, UINT id, const CRect& rect, bool readOnly)
{
    Create(parent, id, rect, readOnly);
}

CRichEditCtrlEx::~CRichEditCtrlEx()
{
    // The composer is a child of this control's parent, not of the control, so it would not go
    // away together with it.
    if (m_composer)
        m_composer->Destroy();
}

bool CRichEditCtrlEx::Create(wxWindow* parent, UINT id, const CRect& rect, bool readOnly)
{
    const long style = wxRE_MULTILINE | wxBORDER_THEME | wxWANTS_CHARS | (readOnly ? wxRE_READONLY : 0);
    if (!wxRichTextCtrl::Create(parent, static_cast<int>(id), wxEmptyString, wxPoint(rect.left, rect.top),
                                wxSize(rect.Width(), rect.Height()), style))
        return false;
    Bind(wxEVT_TEXT_URL, &CRichEditCtrlEx::OnUrl, this);
    return true;
}

void CRichEditCtrlEx::SetImage(const CImageList& images)
{
    m_images = images;
    // Entries are written in the composer, which needs the same images to show an emotion.
    if (m_composer)
        m_composer->SetImage(images);
}

// Empty text is skipped here, so InsertWithUrls may pass the empty piece before an address at the
// very start or after one at the very end.
void CRichEditCtrlEx::InsertStyled(const std::wstring& text, const wxRichTextAttr& style)
{
    if (text.empty())
        return;
    BeginStyle(style);
    WriteText(text);
    EndStyle();
}

void CRichEditCtrlEx::InsertWithUrls(const std::wstring& text, const wxRichTextAttr& style)
{
    if (!m_detectUrls) {
        InsertStyled(text, style);
        return;
    }
    std::size_t plain = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const bool http = StartsWithNoCase(text, i, L"http://");
        const bool https = StartsWithNoCase(text, i, L"https://");
        if (!http && !https) {
            ++i;
            continue;
        }
        const std::size_t end = UrlEnd(text, i);
        const std::size_t schemeEnd = i + (https ? 8 : 7);
        // A scheme with nothing behind it is no address. plain stays where it is, so the scheme
        // goes out with the ordinary text around it.
        if (end <= schemeEnd) {
            i = schemeEnd;
            continue;
        }
        InsertStyled(text.substr(plain, i - plain), style);
        wxRichTextAttr link = style;
        const std::wstring url = text.substr(i, end - i);
        link.SetURL(url);
        link.SetTextColour(kLinkColour);
        link.SetFontUnderlined(true);
        InsertStyled(url, link);
        plain = i = end;
    }
    InsertStyled(text.substr(plain), style);
}

bool CRichEditCtrlEx::InsertImageObject(const wxImage& image, wxBitmapType type, int userValue)
{
    if (!image.IsOk())
        return false;
    // Read before WriteImage moves the caret; the new image is looked up at this position to
    // attach its number.
    const long at = GetInsertionPoint();
    if (!WriteImage(image, type, GetDefaultStyleEx()))
        return false;
    if (auto* object = dynamic_cast<wxRichTextImage*>(GetFocusObject()->GetLeafObjectAtPosition(at)))
        object->GetProperties().SetProperty(kUserValue, static_cast<long>(userValue));
    return true;
}

// Appends one message at the end of the text, whatever the caret's place was, and leaves the caret
// behind it. Emotion codes become images and, with detection on, web addresses become links.
void CRichEditCtrlEx::AppendMsg(const std::wstring& text, const std::wstring& face, int size, COLORREF colour,
                                int flags)
{
    SetInsertionPointEnd();
    BeginSuppressUndo();
    wxRichTextAttr style = GetDefaultStyleEx();
    // Colour and flags count only together with a face or a size. With neither, the message takes
    // the default style whole.
    if (!face.empty() || size > 0) {
        if (!face.empty())
            style.SetFontFaceName(face.substr(0, kMaxFace));
        if (size > 0)
            style.SetFontSize(std::clamp(size, kMinPoints, kMaxPoints));
        style.SetTextColour(ToWx(colour));
        ApplyMsgFlags(style, flags);
    }
    // The message starts on its own line: a break is added unless the text is empty or already
    // ends in one.
    const long last = GetLastPosition();
    if (last > 0 && GetRange(last - 1, last) != wxS("\n"))
        InsertStyled(L"\n", GetDefaultStyleEx());
    for (const CEmotionPiece& piece : SplitEmotionText(text)) {
        // An emotion whose image is not in the list falls through to its text, so a missing image
        // strip still leaves the code readable.
        if (piece.kind == CEmotionPiece::Emotion && piece.index < m_images.GetImageCount())
            InsertImageObject(*m_images.GetImage(piece.index), wxBITMAP_TYPE_PNG, piece.index);
        else
            InsertWithUrls(piece.text, style);
    }
    InsertStyled(L"\n", style);
    EndSuppressUndo();
    SetInsertionPointEnd();
}

// Inserts at the caret, as the image or, if the list has none for this index, as the code text. An
// index outside the code table does nothing.
void CRichEditCtrlEx::InsertEmotion(int index)
{
    const std::vector<std::wstring>& codes = GetEmotionCodes();
    if (index < 0 || index >= static_cast<int>(codes.size()))
        return;
    const long at = GetInsertionPoint();
    BeginSuppressUndo();
    if (index < m_images.GetImageCount())
        InsertImageObject(*m_images.GetImage(index), wxBITMAP_TYPE_PNG, index);
    else
        InsertStyled(codes[static_cast<std::size_t>(index)], GetDefaultStyleEx());
    EndSuppressUndo();
    // The length is taken from the caret's movement, because an image fills one position and a
    // code text several. The link model is told so that it can follow the shift.
    Links().OnInserted(at, GetInsertionPoint() - at);
}

bool CRichEditCtrlEx::InsertPicture(const wxImage& picture, int userValue)
{
    const long at = GetInsertionPoint();
    BeginSuppressUndo();
    // Pictures are kept losslessly and quickly: screenshots are large.
    const bool ok = InsertImageObject(picture, wxBITMAP_TYPE_BMP, userValue);
    EndSuppressUndo();
    // An image takes up a single position in the text, whatever its size.
    if (ok)
        Links().OnInserted(at, 1);
    return ok;
}

void CRichEditCtrlEx::InsertText(const std::wstring& text)
{
    const long at = GetInsertionPoint();
    BeginSuppressUndo();
    InsertStyled(text, GetDefaultStyleEx());
    EndSuppressUndo();
    Links().OnInserted(at, GetInsertionPoint() - at);
}

void CRichEditCtrlEx::ScrollToBottom()
{
    ShowPosition(GetLastPosition());
}

namespace {

// Where an entry is written before it moves to its list: never shown, so it
// lays nothing out, places no caret and sets no scroll bars (the list lays
// out the paragraphs it takes).
class CEntryComposer : public CRichEditCtrlEx {
public:
    using CRichEditCtrlEx::CRichEditCtrlEx;
    bool LayoutContent(bool) override { return true; }
    void PositionCaret(wxRichTextParagraphLayoutBox*) override {}
    void SetupScrollbars(bool, bool) override {}
};

}  // namespace

// The callback gets the composer and not this control, so positions it reads there count from the
// start of the entry. The composer is made on first use and kept for later entries.
void CRichEditCtrlEx::AppendEntry(const std::function<void(CRichEditCtrlEx&)>& write, bool scroll)
{
    if (!m_composer) {
        const wxPoint at = GetPosition();
        m_composer = new CEntryComposer(GetParent(), wxID_ANY, CRect(at.x, at.y, at.x + 10, at.y + 10), true);
        m_composer->Hide();
        // Kept in step by SetImage from now on.
        m_composer->SetImage(GetImage());
    }
    // The last entry's paragraphs are still in the composer, as TakeComposed only copied them. The
    // styles and the detection switch are handed over on each call because they may have changed
    // since.
    m_composer->Clear();
    m_composer->SetBasicStyle(GetBasicStyle());
    m_composer->SetDefaultStyle(GetDefaultStyleEx());
    m_composer->AutoURLDetect(m_detectUrls);
    write(*m_composer);
    TakeComposed();
    if (!scroll)
        return;
    // To the end without looking the end up: the last line is the bottom.
    int ppuX = 0, ppuY = 0;
    GetScrollPixelsPerUnit(&ppuX, &ppuY);
    // Rounds up to whole scroll units: a height of 1003 with units of 10 gives 101. The -1 leaves
    // the horizontal position alone.
    if (ppuY > 0)
        Scroll(-1, (GetVirtualSize().y + ppuY - 1) / ppuY);
}

// Moves the entry in four steps: drop an empty last paragraph, append clones with ranges that
// follow on, lay them out, then mark the buffer valid and repaint. The order matters, as the
// layout needs the ranges and the new paragraphs need the bottom of the old ones.
void CRichEditCtrlEx::TakeComposed()
{
    wxRichTextBuffer& list = GetBuffer();
    wxRichTextBuffer& entry = m_composer->GetBuffer();
    wxRichTextObjectList& children = list.GetChildren();
    // Laid out already and nothing pending: the new paragraphs go under the
    // last one and are the only ones laid out. Otherwise the control lays
    // out from the first invalid paragraph on.
    const bool settled = list.GetFloatCollector() != nullptr && list.GetInvalidRange() == wxRICHTEXT_NONE;
    // The bottom of the content with the empty paragraph still counted, as the cached size of the
    // buffer includes it too.
    int oldBottom = 0;
    // A list that ends in an empty paragraph starts the entry there. Its
    // node is taken as it stands: removing the paragraph by value would look
    // for it from the front.
    if (wxRichTextObjectList::compatibility_iterator tail = children.GetLast()) {
        wxRichTextObject* last = tail->GetData();
        oldBottom = last->GetPosition().y + last->GetCachedSize().y;
        // A length of 1 is the paragraph's own end position alone, so there is no content to lose.
        if (dynamic_cast<wxRichTextParagraph*>(last) && last->GetRange().GetLength() <= 1) {
            children.Erase(tail);
            // Erase takes out the node only; the reference the list held has to be given up
            // separately. The paragraph must not be used after this.
            last->Dereference();
        }
    }
    // Taken anew after the removal: the first new paragraph starts where the last remaining one
    // ends.
    int top = 0;
    if (wxRichTextObjectList::compatibility_iterator tail = children.GetLast())
        top = tail->GetData()->GetPosition().y + tail->GetData()->GetCachedSize().y;
    long next = children.IsEmpty() ? 0 : children.GetLast()->GetData()->GetRange().GetEnd() + 1;
    const long first = next;
    wxRichTextObjectList::compatibility_iterator added;
    for (auto node = entry.GetChildren().GetFirst(); node; node = node->GetNext()) {
        // A clone, because the composer owns its paragraphs and drops them at the next Clear.
        wxRichTextObject* paragraph = node->GetData()->Clone();
        list.AppendChild(paragraph);
        if (!added)
            added = children.GetLast();
        long end = next;
        // Ranges are inclusive and leave no gap. After an old end at 99, paragraphs of 20 and 1
        // positions get 100 to 119 and 120 to 120, and next ends at 121.
        paragraph->CalculateRange(next, end);
        // The clone may bring along layout data from the composer, which never lays out.
        paragraph->Invalidate(wxRICHTEXT_ALL);
        next = end + 1;
    }
    list.SetOwnRange(wxRichTextRange(0, next - 1));
    // The caret at the end and the style there, as the composer has them,
    // without the control seeking the end.
    SetCaretPosition(next - 2);
    SetDefaultStyle(m_composer->GetDefaultStyleEx());

    wxRect space(GetUnscaledSize(GetClientSize()));
    // A control without a real size yet still gives the layout a positive width and height.
    space.width = std::max(space.width, 10);
    space.height = std::max(space.height, 10);
    // Measured off the screen: a window's device context asks the X server
    // for the window's monitor on every length it converts.
    wxMemoryDC dc(m_measureBitmap);
    dc.SetFont(GetFont());
    dc.SetUserScale(GetScale(), GetScale());
    wxRichTextDrawingContext context(&list);
    const int style = wxRICHTEXT_FIXED_WIDTH | wxRICHTEXT_VARIABLE_HEIGHT;
    // The short way needs a valid old layout and a paragraph above the first new one to continue
    // from. A list that was empty takes the full layout below.
    if (settled && added && added->GetPrevious()) {
        // What the buffer's own layout does for each paragraph it reaches,
        // from the space inside the buffer's margins.
        wxRichTextAttr attr(list.GetAttributes());
        context.ApplyVirtualAttributes(attr, &list);
        wxRect marginRect = space, borderRect, contentRect, paddingRect, outlineRect;
        wxRichTextObject::GetBoxRects(dc, &list, attr, marginRect, borderRect, contentRect, paddingRect, outlineRect);
        // Moves the top of the free space down to the end of the old paragraphs and shortens it by
        // the same amount, so its bottom edge stays.
        contentRect.height -= top - contentRect.y;
        contentRect.y = top;
        wxSize size = list.GetCachedSize();
        int right = 0;
        for (auto node = added; node; node = node->GetNext()) {
            wxRichTextObject* paragraph = node->GetData();
            paragraph->LayoutToBestSize(dc, context, &list, attr, paragraph->GetAttributes(), contentRect, space,
                                        style);
            contentRect.y += paragraph->GetCachedSize().y;
            contentRect.height -= paragraph->GetCachedSize().y;
            right = std::max(right, paragraph->GetPosition().x + paragraph->GetCachedSize().x);
        }
        // Adds only the growth. With an old bottom of 520, a removed empty paragraph of 20 and new
        // paragraphs of 60 in all, the layout runs from 500 to 560 and the height grows by 40.
        size.y += contentRect.y - oldBottom;
        // The width never shrinks here; it grows if a new paragraph, with the space to the right
        // of the content added, reaches further.
        size.x = std::max(size.x, right + (marginRect.GetRight() - contentRect.GetRight()));
        list.SetCachedSize(size);
    } else {
        // The new range is marked so that the buffer's own layout includes these paragraphs.
        list.DoInvalidate(wxRichTextRange(first, next - 1));
        DoLayoutBuffer(list, dc, context, space, space, style);
    }
    // Everything is laid out now. Without this the next call would not find the buffer settled and
    // would take the full layout again.
    list.DoInvalidate(wxRICHTEXT_NONE);
    dc.SetUserScale(1.0, 1.0);
    if (!IsFrozen())
        SetupScrollbars();
    Refresh(false);
}

// Visits the direct children of each paragraph in document order, with a flag for the first one of
// a paragraph, until the visitor returns false. A paragraph without children is reported as a null
// object, so visitors must accept null; the dynamic_casts used here do.
void CRichEditCtrlEx::ForEachLeaf(const std::function<bool(wxRichTextObject*, bool)>& visit) const
{
    const wxRichTextBuffer& buffer = const_cast<CRichEditCtrlEx*>(this)->GetBuffer();
    for (auto node = buffer.GetChildren().GetFirst(); node; node = node->GetNext()) {
        const auto* para = dynamic_cast<wxRichTextParagraph*>(node->GetData());
        if (!para)
            continue;
        bool first = true;
        for (auto child = para->GetChildren().GetFirst(); child; child = child->GetNext()) {
            if (!visit(child->GetData(), first))
                return;
            first = false;
        }
        // An empty paragraph still starts a line.
        if (first && !visit(nullptr, true))
            return;
    }
}

std::wstring CRichEditCtrlEx::GetText() const
{
    const std::vector<std::wstring>& codes = GetEmotionCodes();
    std::wstring out;
    bool any = false;
    ForEachLeaf([&](wxRichTextObject* object, bool newParagraph) {
        // The break goes in front of each paragraph but the first, so none trails at the end:
        // "ab", an empty paragraph and "c" give "ab\n\nc".
        if (newParagraph && any)
            out += L'\n';
        any = true;
        if (const auto* t = dynamic_cast<wxRichTextPlainText*>(object)) {
            out += t->GetText().ToStdWstring();
        } else if (auto* image = dynamic_cast<wxRichTextImage*>(object)) {
            // The number decides what an image reads as: the placeholder for a picture, the code
            // for an emotion. A number that is neither adds nothing.
            const long value = image->GetProperties().GetPropertyLong(kUserValue);
            if (value == kPictureUserValue)
                out += kPicturePlaceholder;
            else if (value >= 0 && value < static_cast<long>(codes.size()))
                out += codes[static_cast<std::size_t>(value)];
        }
        return true;
    });
    return out;
}

// Each value comes from the default style if that sets it, otherwise from the control's font or
// foreground colour, so the result is complete even before any SetMsgFormat.
void CRichEditCtrlEx::GetMsgFormat(std::wstring& face, int& size, int& colour, int& flags) const
{
    const wxRichTextAttr a = GetDefaultStyleEx();
    const wxFont font = GetFont();
    face = (a.HasFontFaceName() ? a.GetFontFaceName() : font.GetFaceName()).ToStdWstring();
    size = a.HasFontPointSize() ? a.GetFontSize() : font.GetPointSize();
    colour = static_cast<int>(FromWx(a.HasTextColour() ? a.GetTextColour() : GetForegroundColour()));
    flags = 0;
    const bool bold =
        a.HasFontWeight() ? a.GetFontWeight() >= wxFONTWEIGHT_BOLD : font.GetWeight() >= wxFONTWEIGHT_BOLD;
    const bool italic =
        a.HasFontItalic() ? a.GetFontStyle() == wxFONTSTYLE_ITALIC : font.GetStyle() == wxFONTSTYLE_ITALIC;
    const bool underline = a.HasFontUnderlined() ? a.GetFontUnderlined() : font.GetUnderlined();
    const bool strike = a.HasTextEffects() && (a.GetTextEffects() & wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    if (bold)
        flags |= MSG_BOLD;
    if (italic)
        flags |= MSG_ITALIC;
    if (underline)
        flags |= MSG_UNDERLINE;
    if (strike)
        flags |= MSG_STRIKEOUT;
}

// An empty face or a size of 0 or less keeps the present one, while colour and flags are replaced
// on each call: flags of 0 turn bold, italic, underline and strikeout off. It affects text written
// later, not text already there.
void CRichEditCtrlEx::SetMsgFormat(const std::wstring& face, int size, COLORREF colour, int flags)
{
    wxRichTextAttr a = GetDefaultStyleEx();
    if (!face.empty())
        a.SetFontFaceName(face.substr(0, kMaxFace));
    if (size > 0)
        a.SetFontSize(size);
    a.SetTextColour(ToWx(colour));
    ApplyMsgFlags(a, flags);
    SetDefaultStyle(a);
}

void CRichEditCtrlEx::ClearAllText()
{
    // Saved over Clear so that the chosen format outlasts the text.
    const wxRichTextAttr style = GetDefaultStyleEx();
    Clear();
    SetDefaultStyle(style);
    // The records belong to text that is gone, and the command history goes as well, so that an
    // undo cannot bring text back without its records.
    Links().Reset();
    if (wxCommandProcessor* commands = GetCommandProcessor())
        commands->ClearCommands();
}

// Counts images only, from 0 in document order, the same numbering as GetObjects. An index that is
// negative or too high gives null.
wxRichTextImage* CRichEditCtrlEx::ObjectAt(int index) const
{
    wxRichTextImage* found = nullptr;
    int seen = 0;
    ForEachLeaf([&](wxRichTextObject* object, bool) {
        if (auto* image = dynamic_cast<wxRichTextImage*>(object))
            if (seen++ == index)
                found = image;
        return !found;
    });
    return found;
}

// Goes through the images in document order and returns the first match, so of several selected
// pictures it is the foremost. The result fits GetObjectImage; -1 means no selection or no picture
// in it.
int CRichEditCtrlEx::GetSelectedPicture() const
{
    if (!HasSelection())
        return -1;
    const wxRichTextRange sel = GetSelectionRange();
    const std::vector<CRichObject> objects = GetObjects();
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const long at = objects[i].position;
        if (at >= sel.GetStart() && at <= sel.GetEnd())
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<CRichObject> CRichEditCtrlEx::GetObjects() const
{
    std::vector<CRichObject> out;
    ForEachLeaf([&](wxRichTextObject* object, bool) {
        if (auto* image = dynamic_cast<wxRichTextImage*>(object))
            out.push_back(
                {image->GetRange().GetStart(), static_cast<int>(image->GetProperties().GetPropertyLong(kUserValue))});
        return true;
    });
    return out;
}

bool CRichEditCtrlEx::GetObjectImage(int index, wxImage& picture) const
{
    wxRichTextImage* image = ObjectAt(index);
    // An index without an image fails before the picture is touched.
    return image && image->GetImageBlock().Load(picture) && picture.IsOk();
}

void CRichEditCtrlEx::OnUrl(wxTextUrlEvent& ev)
{
    wxString url = ev.GetString();
    // The event may come without the address; it is then read from the style at the start of the
    // link.
    if (url.empty()) {
        wxRichTextAttr a;
        if (GetStyle(ev.GetURLStart(), a))
            url = a.GetURL();
    }
    long id = 0;
    // Ask links are tried first and end here, even if their record no longer exists, so they never
    // reach the program start below.
    if (ParseAskUrl(url, id)) {
        const CAskLink* link = Links().FindLink(id);
        if (!link)
            return;
        // The record travels as a copy: the parent's handler may open or
        // close entries, which moves the model's own records.
        CRichEditLinkEvent click(EVT_RICHEDIT_LINK, GetId());
        // Type and index share one number: type 3 with index 2 gives 32. They can be told apart
        // only while the index is below 10; the link record carries both in full.
        click.SetInt(static_cast<int>(link->askType * 10 + link->index));
        click.SetLink(*link);
        click.SetEventObject(this);
        // Runs the handlers before it returns, so the link pointer must not be used after this
        // call.
        ProcessWindowEvent(click);
        return;
    }
    const std::wstring address = url.ToStdWstring();
    // Other schemes are ignored, and without xdg-open on the path a click does nothing. The
    // address travels as one separate argument.
    if (StartsWithNoCase(address, 0, L"http://") || StartsWithNoCase(address, 0, L"https://")) {
        const std::wstring opener = kvproc::FindProgramOnPath(L"xdg-open");
        if (!opener.empty())
            kvproc::StartProgram(opener, {address});
    }
}

bool LoadEmotionImages(CImageList& list)
{
    // wxImage can read a format only once its handler is registered, so this comes before the file
    // is opened.
    EnsureImageHandlers();
    const std::unique_ptr<CBitmap> strip = CBitmap::FromFile(GetAplicationPath() + L"Languages/emotions.bmp");
    if (!strip)
        return false;
    return list.AddStrip(strip->Image(), RGB(0, 128, 128)) >= 0;
}

// Sets each attribute both ways, so a missing flag switches the effect off where the style had it
// on. MSG_BOLD alone gives bold, upright text without underline or strikeout.
void ApplyMsgFlags(wxRichTextAttr& a, int flags)
{
    a.SetFontWeight((flags & MSG_BOLD) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    a.SetFontStyle((flags & MSG_ITALIC) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    a.SetFontUnderlined((flags & MSG_UNDERLINE) != 0);
    // Names the effect bit that the next call decides. Without it, an effects value of 0 would
    // count as not set and not as strikeout off.
    a.SetTextEffectFlags(wxTEXT_ATTR_EFFECT_STRIKETHROUGH);
    a.SetTextEffects((flags & MSG_STRIKEOUT) ? wxTEXT_ATTR_EFFECT_STRIKETHROUGH : 0);
}
