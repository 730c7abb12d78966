/*
 * Keeps one HTML page as a libxml2 tree and edits it around two marker elements that stand for the
 * ends of the selection. Parse replaces the tree, and lookups walk it in document order. Pictures,
 * tables and wrapped selections are built as HTML text and handed to PasteHtml, which puts them in
 * place of what lies between the markers. The document owns the tree, while the element objects it
 * hands out work directly on its nodes, so a successful Parse leaves older ones pointing at freed
 * memory.
 */
#include "htmleditor/EditorDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "htmleditor/EditorText.h"

namespace {

// The input is handed over as UTF-8, so a charset declared in the page is ignored; obeying it
// could decode the text wrongly. Broken markup is repaired instead of refused.
constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC;

// The next node in document order after n's subtree.
xmlNode* NextSkippingSubtree(xmlNode* n)
{
    while (n && !n->next)
        n = n->parent;
    return n ? n->next : nullptr;
}

xmlNode* NextInOrder(xmlNode* n)
{
    return n->children ? n->children : NextSkippingSubtree(n);
}

bool Contains(const xmlNode* ancestor, const xmlNode* n)
{
    // A node counts as containing itself, so PasteHtml has to test for the end marker before it
    // asks this.
    for (; n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

std::wstring AttributeEscaped(const std::wstring& text)
{
    std::wstring out;
    for (wchar_t c : text) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::uint32_t FontSizePx(int size)
{
    static const std::uint32_t kPx[] = {10, 14, 16, 18, 24, 32, 48};
    // Size 3 gives kPx[2], 16 pixels. Zero means no usable size and makes GetFontSizePx go on to
    // the parent.
    return size >= 1 && size <= 7 ? kPx[size - 1] : 0;
}

}  // namespace

CEditorDocument::CEditorDocument(EditorVariant variant) : m_variant(variant)
{
    Parse("<html><body></body></html>");
}

CEditorDocument::~CEditorDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

bool CEditorDocument::Parse(const std::string& bytes)
{
    if (bytes.size() > kMaxEditorHtmlBytes)
        return false;
    if (bytes.find_first_not_of(" \t\r\n") == std::string::npos)
        return Parse("<html><body></body></html>");
    htmlDocPtr doc =
        htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "about:blank", "UTF-8", kParseOptions);
    if (!doc)
        return false;
    // The old tree is freed only once the new one exists, so a failed parse leaves the current
    // document usable.
    if (m_doc)
        xmlFreeDoc(m_doc);
    m_doc = doc;
    m_node = reinterpret_cast<xmlNode*>(doc);
    m_defaultFontPx = -1;
    return true;
}

bool CEditorDocument::LoadHtml(const std::wstring& html)
{
    // A cheap first test on characters. Parse tests the bytes again, because UTF-8 can be longer:
    // an accented letter can be one character but two bytes.
    if (html.size() > kMaxEditorHtmlBytes)
        return false;
    if (!Parse(WideToUtf8(html)))
        return false;
    Cleanup();
    return true;
}

bool CEditorDocument::AttachPageHtml(const std::string& utf8)
{
    return Parse(utf8);
}

xmlNode* CEditorDocument::FirstByName(const char* name) const
{
    for (xmlNode* n = m_doc ? m_doc->children : nullptr; n; n = NextInOrder(n)) {
        if (IsElement(n) && LowerName(n) == name)
            return n;
    }
    return nullptr;
}

xmlNode* CEditorDocument::FindMarker(const char* name) const
{
    // The two markers in document order, whichever the page put first.
    xmlNode* start = FirstByName(kSelectionStart);
    xmlNode* end = FirstByName(kSelectionEnd);
    // Callers walk forward from start to end, so the roles follow position and not names. If the
    // end marker comes first, asking for kSelectionStart returns the element named kSelectionEnd.
    if (start && end) {
        for (xmlNode* n = m_doc->children; n; n = NextInOrder(n)) {
            if (n == start)
                break;
            if (n == end) {
                std::swap(start, end);
                break;
            }
        }
    }
    return std::string(name) == kSelectionStart ? start : end;
}

CEditorElement CEditorDocument::GetHtmlElement() const
{
    return CEditorElement(FirstByName("html"));
}

CEditorElement CEditorDocument::GetHead() const
{
    return CEditorElement(FirstByName("head"));
}

// Builds a missing body when create is set, with an html root if that is missing too. A blank body
// gets an empty DIV even when create is false, so a call meant for reading can change the tree.
CEditorElement CEditorDocument::GetBody(bool create)
{
    CEditorElement body(FirstByName("body"));
    if (!body.IsValid() && create) {
        CEditorElement html = GetHtmlElement();
        if (!html.IsValid()) {
            xmlNode* root = xmlNewDocNode(m_doc, nullptr, reinterpret_cast<const xmlChar*>("html"), nullptr);
            xmlDocSetRootElement(m_doc, root);
            html = CEditorElement(root);
        }
        body = html.AppendNewChild(L"BODY");
    }
    if (body.IsValid() && body.IsEmpty())
        body.SetInnerHtml(L"<DIV></DIV>");
    return body;
}

std::wstring CEditorDocument::GetHtml() const
{
    return Utf8ToWide(SerializeNode(GetHtmlElement().Node(), false));
}

std::string CEditorDocument::GetPageHtml() const
{
    return SerializeNode(GetHtmlElement().Node(), false, true);
}

std::string CEditorDocument::GetPageBodyHtml() const
{
    return SerializeNode(FirstByName("body"), true, true);
}

void CEditorDocument::RemoveMeta(const std::wstring& httpEquiv)
{
    std::vector<CEditorElement> metas;
    GetElementsByTag(L"META", metas);
    for (CEditorElement& m : metas) {
        if (EqualsNoCase(m.GetAttribute(L"http-equiv"), httpEquiv))
            m.Remove();
    }
}

int CEditorDocument::ConvertParagraphsToDivisions()
{
    std::vector<CEditorElement> paragraphs;
    GetElementsByTag(L"P", paragraphs);
    int replaced = 0;
    // Backwards, so a paragraph nested in another is replaced first. Forwards, removing the outer
    // one would free nodes the list still points to.
    for (auto it = paragraphs.rbegin(); it != paragraphs.rend(); ++it) {
        const std::wstring inner = it->IsEmpty() ? L"&nbsp;" : it->GetInnerHtml();
        if (it->InsertHtml(L"<DIV>" + inner + L"</DIV>", true, false) && it->Remove())
            ++replaced;
    }
    return replaced;
}

int CEditorDocument::RemoveEmptyFonts()
{
    std::vector<CEditorElement> fonts;
    GetElementsByTag(L"FONT", fonts);
    int removed = 0;
    // Backwards, so inner elements go first: of two nested FONT elements with nothing inside,
    // removing the inner one empties the outer one, and the result is 2. Forwards, the outer one
    // would still hold a child and stay.
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it) {
        if (it->IsEmpty() && it->Remove())
            ++removed;
    }
    return removed;
}

std::wstring CEditorDocument::GetTitle() const
{
    return CEditorElement(FirstByName("title")).GetInnerText();
}

CEditorElement CEditorDocument::GetElementById(const std::wstring& id) const
{
    for (xmlNode* n = m_doc ? m_doc->children : nullptr; n; n = NextInOrder(n)) {
        if (IsElement(n) && CEditorElement(n).GetAttribute(L"id") == id)
            return CEditorElement(n);
    }
    return {};
}

std::size_t CEditorDocument::GetElementsByTag(const std::wstring& tag, std::vector<CEditorElement>& out) const
{
    out.clear();
    const std::string name = AsciiLower(WideToUtf8(tag));
    for (xmlNode* n = m_doc ? m_doc->children : nullptr; n; n = NextInOrder(n)) {
        if (IsElement(n) && LowerName(n) == name)
            out.emplace_back(n);
    }
    return out.size();
}

CEditorElement CEditorDocument::GetSelectedElement(bool allowEmpty) const
{
    xmlNode* start = FindMarker(kSelectionStart);
    xmlNode* end = FindMarker(kSelectionEnd);
    if (!start || !end)
        return {};
    if (start->parent == end->parent) {
        // One element alone between the markers (blank text aside) is what
        // the selection is: a picture or table picked as a whole, or the
        // element whose whole content is selected.
        xmlNode* only = nullptr;
        bool text = false;
        int elements = 0;
        for (xmlNode* n = start->next; n && n != end; n = n->next) {
            if (IsElement(n)) {
                only = n;
                ++elements;
            } else if (n->type == XML_TEXT_NODE && n->content &&
                       std::string(reinterpret_cast<const char*>(n->content)).find_first_not_of(" \t\r\n") !=
                           std::string::npos) {
                text = true;
            }
        }
        // A lone picture between the markers is returned itself; text beside it, or a second
        // element, gives the parent instead. A non-breaking space counts as text, because its
        // bytes are not among the blanks tested above.
        if (elements == 1 && !text)
            return CEditorElement(only);
        if (elements == 0 && !text && !allowEmpty)
            return {};
        return CEditorElement(start->parent);
    }
    // With different parents, the first ancestor of the start that also holds the end is the
    // smallest element around the selection.
    for (xmlNode* a = start->parent; a; a = a->parent) {
        if (Contains(a, end))
            return CEditorElement(a);
    }
    return {};
}

// Replaces what lies between the markers and leaves both markers, side by side, after the new
// content. It fails without any change when either marker is absent.
bool CEditorDocument::PasteHtml(const std::wstring& html)
{
    xmlNode* start = FindMarker(kSelectionStart);
    xmlNode* end = FindMarker(kSelectionEnd);
    if (!start || !end)
        return false;
    for (xmlNode* cur = NextSkippingSubtree(start); cur && cur != end;) {
        // The end marker lies inside cur, so cur must survive, and the walk goes into it. With the
        // start in a B and the end in a following I, the rest of the B is deleted, then the I's
        // content up to the marker; both elements stay.
        if (Contains(cur, end)) {
            cur = cur->children;
            continue;
        }
        xmlNode* next = NextSkippingSubtree(cur);
        xmlUnlinkNode(cur);
        xmlFreeNode(cur);
        cur = next;
    }
    LinkFragment(ParseFragment(m_doc, WideToUtf8(html)), end->parent, end, false);
    // Moving the start next to the end collapses the selection behind the pasted nodes; left in
    // front, it would keep them selected.
    xmlUnlinkNode(start);
    xmlAddPrevSibling(end, start);
    return true;
}

bool CEditorDocument::SurroundSelection(const std::wstring& prefix, const std::wstring& suffix)
{
    xmlNode* start = FindMarker(kSelectionStart);
    xmlNode* end = FindMarker(kSelectionEnd);
    // The loop below goes from sibling to sibling, so it can meet the end marker only under the
    // same parent.
    if (m_variant == EditorVariant::Older || !start || !end || start->parent != end->parent)
        return false;
    std::string selected;
    for (xmlNode* n = start->next; n && n != end; n = n->next)
        selected += SerializeNode(n, false);
    const std::wstring inner = StripOuterTag(Utf8ToWide(selected), L"Div");
    if (inner.empty())
        return false;
    return PasteHtml(prefix + inner + suffix);
}

bool CEditorDocument::InsertImage(const std::wstring& address)
{
    if (m_variant == EditorVariant::Older)
        return false;
    return PasteHtml(L"<img src=\"" + AttributeEscaped(address) + L"\" border=0 hspace=3 vspace=3>");
}

// Turns the size attribute of FONT elements into a pixel size in their style, through the whole
// subtree of the element found around the selection. It adds no FONT itself and returns true even
// when none was changed.
bool CEditorDocument::SetFontSizePx(std::uint32_t px)
{
    CEditorElement top = GetSelectedElement(true).SkipAncestors(kInlineFormatTags);
    if (!top.IsValid())
        return false;
    xmlNode* stop = NextSkippingSubtree(top.Node());
    for (xmlNode* n = top.Node(); n && n != stop; n = NextInOrder(n)) {
        CEditorElement e(n);
        if (!e.IsValid() || e.GetTagName() != L"FONT" || e.GetAttribute(L"size").empty())
            continue;
        e.RemoveAttribute(L"size");
        e.GetStyle().SetProperty(kStyleFontSize, std::to_wstring(px) + L"px");
    }
    return true;
}

std::uint32_t CEditorDocument::GetFontSizePx() const
{
    if (m_variant == EditorVariant::Older)
        return 0;
    CEditorElement e = GetSelectedElement(true);
    // Looks outwards for the nearest FONT that gives a size. Its style wins over its size
    // attribute, and a FONT with neither usable is passed over. Meeting another kind of element
    // ends the search with the page's default.
    while (true) {
        e = e.SkipAncestors(kInlineFormatTags);
        if (!e.IsValid() || e.GetTagName() != L"FONT")
            return GetDefaultFontSizePx();
        if (const std::uint32_t px = CssLengthToPx(e.GetStyle().GetProperty(kStyleFontSize)))
            return px;
        const std::wstring size = e.GetAttribute(L"size");
        int n = 0;
        for (wchar_t c : size) {
            // Reading stops at the first non-digit, so +1 gives 0 and counts as no size. The bound
            // on n keeps a long row of digits from overflowing the int.
            if (c < L'0' || c > L'9' || n > 100)
                break;
            n = n * 10 + (c - L'0');
        }
        if (const std::uint32_t px = FontSizePx(n))
            return px;
        e = e.GetParent();
    }
}

std::uint32_t CEditorDocument::GetDefaultFontSizePx() const
{
    if (m_variant == EditorVariant::Older)
        return 0;
    if (m_defaultFontPx >= 4)
        return static_cast<std::uint32_t>(m_defaultFontPx);
    // Read without making a sheet: a reading leaves the document as it is.
    const CEditorStyleSheet sheet(FirstByName("style"));
    std::uint32_t px = CssLengthToPx(sheet.FindRule(L"BODY").GetProperty(kStyleFontSize));
    if (px < 4)
        px = 16;
    // The cache is signed; a larger number would turn negative and look like an unset cache.
    m_defaultFontPx = static_cast<std::int32_t>(std::min<std::uint32_t>(px, 0x7FFFFFFF));
    return px;
}

CEditorStyleSheet CEditorDocument::GetStyleSheet()
{
    if (m_variant == EditorVariant::Older)
        return {};
    if (xmlNode* style = FirstByName("style"))
        return CEditorStyleSheet(style);
    CEditorElement head = GetHead();
    if (!head.IsValid())
        return {};
    return CEditorStyleSheet(head.AppendNewChild(L"STYLE").Node());
}

bool CEditorDocument::SetDocumentStyle(const std::wstring& selector, int index, const std::wstring& value)
{
    // The change may be to the BODY font size, so the cached default is dropped.
    m_defaultFontPx = -1;
    CEditorStyleSheet sheet = GetStyleSheet();
    return sheet.IsValid() && sheet.SetRuleProperty(selector, index, value);
}

bool CEditorDocument::InsertTable(unsigned rows, unsigned columns)
{
    if (rows == 0 || columns == 0)
        return false;
    return PasteHtml(NewTableHtml(rows, columns));
}

CEditorTableCell CEditorDocument::GetSelectedCell() const
{
    CEditorElement e = GetSelectedElement(true);
    const std::wstring tag = e.GetTagName();
    // These lie around cells, so no single cell is meant. Without the test, a selected inner table
    // would lead FindAncestor to the cell of the table outside it.
    if (tag == L"TR" || tag == L"TBODY" || tag == L"TABLE")
        return {};
    return CEditorTableCell(e.FindAncestor(L"TD").Node());
}

void CEditorDocument::InsertColumn(bool after)
{
    CEditorTableCell cell = GetSelectedCell();
    if (!cell.IsValid())
        return;
    // Inserting after has to clear the whole span: for a cell at column 2 spanning 2, the new
    // column goes in at 4; inserting before uses 2.
    cell.GetTable().InsertColumn(cell.GetColumn() + (after ? cell.GetColSpan() : 0));
}

void CEditorDocument::InsertRow(bool after)
{
    CEditorTableCell cell = GetSelectedCell();
    if (!cell.IsValid())
        return;
    cell.GetTable().InsertRow(cell.GetRowIndex() + (after ? 1 : 0), -1);
}

std::wstring CleanHtmlFragment(const std::wstring& html)
{
    CEditorDocument doc;
    if (!doc.LoadHtml(L"<html><body>" + html + L"</body></html>"))
        return {};
    return doc.GetBody(false).GetInnerHtml();
}
