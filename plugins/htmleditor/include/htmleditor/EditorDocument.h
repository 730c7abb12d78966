#pragma once
// The editor's document without a window: a libxml2 HTML tree that the
// editor loads cleaned, works on around the selection and writes back. The
// live page's document is the user's; the window reads it whole into one of
// these (with the selection marked by the two marker elements), applies an
// operation and writes the result back. Runs on the user-interface thread;
// nothing here touches the network (libxml2 without network access, no
// error output).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "htmleditor/EditorNode.h"
#include "htmleditor/EditorStyle.h"
#include "htmleditor/EditorTable.h"

// A document of more than this is refused: a message is never that large,
// and the tree and its clean-up stay within a bounded time and memory.
inline constexpr std::size_t kMaxEditorHtmlBytes = 8u * 1024u * 1024u;

// The tags the bridge and the pixel font size walk past.
inline constexpr const wchar_t* kInlineFormatTags = L"<A><B><U><I><EM><STRONG><NOBR>";

// Which of the two editors: the full one of the work log, or the older one
// of the reminder and the system messages (no pixel sizes read back, no
// style sheet, no pictures or surrounding of the selection).
enum class EditorVariant { Full, Older };

class CEditorDocument : public CEditorNode {
public:
    explicit CEditorDocument(EditorVariant variant = EditorVariant::Full);
    ~CEditorDocument() override;
    CEditorDocument(const CEditorDocument&) = delete;
    CEditorDocument& operator=(const CEditorDocument&) = delete;

    bool IsValid() const override { return m_doc != nullptr; }
    EditorVariant Variant() const { return m_variant; }

    // Called at the end of every clean-up (the window tells its owner 5003).
    void SetCleanedHandler(std::function<void()> handler) { m_onCleaned = std::move(handler); }

    // Parses html and cleans it; false (and the document as it was) for more
    // than kMaxEditorHtmlBytes.
    bool LoadHtml(const std::wstring& html);
    // Takes a document exactly as the live page holds it, selection markers
    // included, without cleaning: what the page shows was cleaned on its way in.
    bool AttachPageHtml(const std::string& utf8);

    CEditorElement GetHtmlElement() const;
    CEditorElement GetHead() const;
    // With create, a body is made when missing; an empty body gets "<DIV></DIV>".
    CEditorElement GetBody(bool create);
    // The whole document; the selection markers never appear in it.
    std::wstring GetHtml() const;
    // What the window writes back to the page: the markers kept, UTF-8.
    std::string GetPageHtml() const;
    std::string GetPageBodyHtml() const;
    // Drops the META elements of that http-equiv (the page's own policy,
    // which the window writes and which is no part of the message).
    void RemoveMeta(const std::wstring& httpEquiv);
    std::wstring GetTitle() const;
    CEditorElement GetElementById(const std::wstring& id) const;
    std::size_t GetElementsByTag(const std::wstring& tag, std::vector<CEditorElement>& out) const;

    // The selection, between the two markers. A single element alone between
    // them is a control selection and is the answer; otherwise the element
    // holding the selection, invalid for an empty one unless allowEmpty.
    CEditorElement GetSelectedElement(bool allowEmpty) const;
    // Replaces the selection with cleaned-before HTML; the caret (both
    // markers) ends behind it. False without a selection.
    bool PasteHtml(const std::wstring& html);
    // prefix + the selection's HTML without one enclosing DIV + suffix.
    bool SurroundSelection(const std::wstring& prefix, const std::wstring& suffix);
    bool InsertImage(const std::wstring& address);

    // After the page made the selection FONT size 7: those FONT elements of
    // the selected element take the pixel size as an inline style.
    bool SetFontSizePx(std::uint32_t px);
    std::uint32_t GetFontSizePx() const;
    std::uint32_t GetDefaultFontSizePx() const;
    CEditorStyleSheet GetStyleSheet();
    bool SetDocumentStyle(const std::wstring& selector, int index, const std::wstring& value);

    // Tables at the selection.
    bool InsertTable(unsigned rows, unsigned columns);
    CEditorTableCell GetSelectedCell() const;
    void InsertColumn(bool after);
    void InsertRow(bool after);

    // The Enter rule: every "P" becomes a DIV of its content ("&nbsp;" when
    // empty); the number replaced.
    int ConvertParagraphsToDivisions();
    // Removes the FONT elements left empty (after an Enter that converted).
    int RemoveEmptyFonts();

    // The clean-up of everything that enters the editor (see EditorCleanup).
    void Cleanup();
    enum class CleanResult { Kept, Removed, RemoveParent };
    CleanResult CleanElement(CEditorElement element);
    bool ConvertHeading(CEditorElement element, const std::wstring& tag);
    bool ConvertParagraph(CEditorElement element);

private:
    bool Parse(const std::string& bytes);
    void PlaceHeadAndBody();
    void MoveStrayContentIntoBody();
    _xmlNode* FindMarker(const char* name) const;
    _xmlNode* FirstByName(const char* name) const;

    EditorVariant m_variant;
    _xmlDoc* m_doc = nullptr;
    std::function<void()> m_onCleaned;
    mutable std::int32_t m_defaultFontPx = -1;
};

// html (a pasted or received fragment) cleaned as the editor cleans a
// document, as the fragment again.
std::wstring CleanHtmlFragment(const std::wstring& html);

// Whether a link may lead there: the web and mail only.
bool IsAllowedLinkAddress(const std::string& utf8);
