// The clean-up of everything that enters the editor: a loaded message, a
// paste, the source view's text. Received HTML is other users' and is shown
// with its content live, so besides reducing it to the editor's small tag set
// it keeps nothing that runs or loads: no handler, no script address, no
// picture but an inline one, no style that fetches, and only the attributes
// each kept tag is known to need.
#include <cstring>
#include <vector>

#include <libxml/tree.h>

#include "htmleditor/EditorDocument.h"
#include "htmleditor/EditorText.h"

namespace {

const std::wstring kRemovedWithContent =
    L"<COLGROUP><SCRIPT><NOSCRIPT><FRAMESET><IFRAME><LAYER><SELECT><OBJECT><APPLET><CAPTION><MAP>"
    L"<BASE><LINK><FRAME><FORM><SVG><MATH><TEMPLATE><TEXTAREA><STYLE>";
const std::wstring kInlineRemovedWhenEmpty = L"<A><SPAN><FONT><EM><I><STRONG><B><U><NOBR><THEAD><TFOOT><TR><TITLE>";
const std::wstring kKept = L"<HTML><BODY><HEAD><DIV><BR><TABLE><TBODY><TR><TD><OL><UL><LI><HR><IMG><WBR>";
const std::wstring kHeadings = L"<H1><H2><H3><H4><H5><H6>";

// The attributes each tag that stays may keep (names in lower case). A tag
// that is dissolved loses its attributes with it.
struct AllowedAttributes {
    const char* tag;
    std::vector<std::string> names;
};

const std::vector<AllowedAttributes>& AllowList()
{
    static const std::vector<AllowedAttributes> list = {
        {"body", {"bgcolor"}},
        {"div", {"align"}},
        {"br", {"clear"}},
        {"font", {"size", "color", "face", "style"}},
        {"a", {"href", "title"}},
        {"table",
         {"border", "cellpadding", "cellspacing", "width", "height", "bgcolor", "bordercolor", "rules", "frame",
          "align", "style", "background"}},
        {"tbody", {"align", "valign"}},
        {"thead", {"align", "valign"}},
        {"tfoot", {"align", "valign"}},
        {"tr", {"align", "valign", "bgcolor", "height"}},
        {"td", {"colspan", "rowspan", "align", "valign", "bgcolor", "width", "height", "nowrap", "background"}},
        {"ol", {"type", "start"}},
        {"ul", {"type"}},
        {"li", {"type", "value"}},
        {"hr", {"size", "width", "color", "noshade", "align"}},
        {"img", {"src", "width", "height", "border", "hspace", "vspace", "alt", "align", "style", "title"}},
        {"meta", {"http-equiv", "content", "charset"}},
    };
    return list;
}

bool Allowed(const std::string& tag, const std::string& attr)
{
    for (const AllowedAttributes& a : AllowList()) {
        if (tag == a.tag) {
            for (const std::string& n : a.names) {
                if (n == attr)
                    return true;
            }
            return false;
        }
    }
    return false;
}

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

std::string Trimmed(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// A link may lead to the web or to mail, nowhere else.
bool SafeHref(const std::string& value)
{
    const std::string v = AsciiLower(Trimmed(value));
    return StartsWith(v, "http://") || StartsWith(v, "https://") || StartsWith(v, "mailto:");
}

// A picture must be inline, of a kind the page shows without a plug-in.
bool SafePicture(const std::string& value)
{
    const std::string v = AsciiLower(Trimmed(value));
    for (const char* kind : {"data:image/png", "data:image/gif", "data:image/jpeg", "data:image/bmp"}) {
        if (StartsWith(v, kind)) {
            const char next = v.size() > std::strlen(kind) ? v[std::strlen(kind)] : '\0';
            if (next == ';' || next == ',')
                return true;
        }
    }
    return false;
}

// A style that fetches or runs something, however it is spelt: CSS
// comments, escapes and blanks are taken out before looking.
bool SafeStyle(const std::string& value)
{
    std::string v;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '/' && i + 1 < value.size() && value[i + 1] == '*') {
            const std::size_t end = value.find("*/", i + 2);
            if (end == std::string::npos)
                break;
            i = end + 1;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(value[i]);
        if (c == '\\' || c <= ' ')
            continue;
        v += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const char* bad :
         {"url(", "expression(", "@import", "javascript:", "behavior:", "-moz-binding", "image-set("}) {
        if (v.find(bad) != std::string::npos)
            return false;
    }
    return true;
}

std::string Value(const xmlAttr* a)
{
    xmlChar* v = a->children ? xmlNodeListGetString(a->doc, a->children, 1) : nullptr;
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

// Drops what the tag may not keep; false when the element itself must go
// (a picture that is not inline).
bool FilterAttributes(xmlNode* element)
{
    const std::string tag = LowerName(element);
    bool hasSafeSrc = false;
    for (xmlAttr* a = element->properties; a;) {
        xmlAttr* next = a->next;
        const std::string name = AsciiLower(reinterpret_cast<const char*>(a->name));
        const std::string value = Value(a);
        bool keep = Allowed(tag, name);
        if (keep && name == "href")
            keep = SafeHref(value);
        else if (keep && (name == "src" || name == "background"))
            keep = SafePicture(value);
        else if (keep && name == "style")
            keep = SafeStyle(value);
        if (keep && name == "src")
            hasSafeSrc = true;
        if (!keep)
            xmlRemoveProp(a);
        a = next;
    }
    return tag != "img" || hasSafeSrc;
}

bool Contains(const xmlNode* ancestor, const xmlNode* n)
{
    for (; n; n = n->parent) {
        if (n == ancestor)
            return true;
    }
    return false;
}

bool InList(const std::wstring& list, const std::wstring& t)
{
    return list.find(t) != std::wstring::npos;
}

}  // namespace

void CEditorDocument::Cleanup()
{
    GetBody(true);
    PlaceHeadAndBody();
    // Broken markup can leave more than one tree at the top: each is
    // cleaned, whatever of it is written.
    std::vector<xmlNode*> tops;
    for (xmlNode* n = m_doc ? m_doc->children : nullptr; n; n = n->next) {
        if (IsElement(n))
            tops.push_back(n);
    }
    for (xmlNode* top : tops)
        CleanElement(CEditorElement(top));
    MoveStrayContentIntoBody();
    if (m_onCleaned)
        m_onCleaned();
}

void CEditorDocument::PlaceHeadAndBody()
{
    // The head and the body as the two children of HTML, wherever broken
    // markup put them; done before the clean-up, so that what moves is
    // cleaned where it lands.
    CEditorElement body = GetBody(false);
    CEditorElement html = GetHtmlElement();
    if (!body.IsValid() || !html.IsValid())
        return;
    CEditorElement head = GetHead();
    if (head.IsValid() && head.Node()->parent != html.Node() && !Contains(head.Node(), html.Node())) {
        xmlUnlinkNode(head.Node());
        if (html.Node()->children)
            xmlAddPrevSibling(html.Node()->children, head.Node());
        else
            xmlAddChild(html.Node(), head.Node());
    }
    if (body.Node()->parent != html.Node() && !Contains(body.Node(), html.Node())) {
        xmlUnlinkNode(body.Node());
        xmlAddChild(html.Node(), body.Node());
    }
}

void CEditorDocument::MoveStrayContentIntoBody()
{
    // What broken markup leaves in the head (text, or the content of a tag
    // dissolved there) or beside the body shows at the start of the body in
    // a browser: it goes there, so that the cleaned document reads back as
    // it was written.
    CEditorElement body = GetBody(true);
    if (!body.IsValid())
        return;
    std::vector<xmlNode*> stray;
    for (xmlNode* holder : {GetHead().Node(), GetHtmlElement().Node()}) {
        for (xmlNode* c = holder ? holder->children : nullptr; c; c = c->next) {
            const std::string name = LowerName(c);
            const bool blank =
                c->type == XML_TEXT_NODE &&
                (!c->content || std::string(reinterpret_cast<const char*>(c->content)).find_first_not_of(" \t\r\n") ==
                                    std::string::npos);
            const bool belongs = c->type != XML_ELEMENT_NODE && c->type != XML_TEXT_NODE;
            if (!blank && !belongs && name != "head" && name != "body" && name != "meta" && name != "title")
                stray.push_back(c);
        }
    }
    xmlNode* first = body.Node()->children;
    for (xmlNode* n : stray) {
        xmlUnlinkNode(n);
        // Linked by hand: libxml2's sibling calls merge neighbouring texts.
        n->parent = body.Node();
        n->doc = body.Node()->doc;
        n->next = first;
        n->prev = first ? first->prev : body.Node()->last;
        if (n->prev)
            n->prev->next = n;
        else
            body.Node()->children = n;
        if (first)
            first->prev = n;
        else
            body.Node()->last = n;
    }
}

CEditorDocument::CleanResult CEditorDocument::CleanElement(CEditorElement element)
{
    const std::wstring tag = element.GetTagName();
    if (!element.IsValid() || tag.empty())
        return CleanResult::Kept;
    const std::wstring t = L"<" + tag + L">";
    if (InList(kRemovedWithContent, t)) {
        element.Remove();
        return CleanResult::Removed;
    }
    if (t == L"<META>") {
        // Only a declaration of the content type stays: a refresh (or any
        // other header a page can set) goes.
        const std::wstring outer = AsciiUpper(element.GetElementHtml());
        const std::wstring equiv = AsciiUpper(element.GetAttribute(L"http-equiv"));
        if (outer.find(L"REFRESH", 1) != std::wstring::npos || (!equiv.empty() && equiv != L"CONTENT-TYPE")) {
            element.Remove();
            return CleanResult::Removed;
        }
        FilterAttributes(element.Node());
        return CleanResult::Kept;
    }
    if (t == L"<TH>" && element.GetParent().GetTagName() == L"TR")
        return CleanResult::RemoveParent;
    // EMBED has no content, but libxml2 takes what follows it as its
    // children: it goes like a dissolved tag, every attribute first, so
    // that the text after it stays.
    const bool embed = t == L"<EMBED>";
    if (embed) {
        xmlFreePropList(element.Node()->properties);
        element.Node()->properties = nullptr;
    }
    if (!FilterAttributes(element.Node())) {
        element.Remove();
        return CleanResult::Removed;
    }
    // From the last child to the first, so that a child's removal or
    // replacement does not move the ones still to be visited.
    std::vector<xmlNode*> children;
    for (xmlNode* c = element.Node()->children; c; c = c->next) {
        if (IsElement(c))
            children.push_back(c);
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (CleanElement(CEditorElement(*it)) == CleanResult::RemoveParent) {
            element.Remove();
            return CleanResult::Removed;
        }
    }
    if (embed) {
        element.Unwrap();
        return CleanResult::Removed;
    }
    if (InList(kHeadings, t))
        return ConvertHeading(element, t) ? CleanResult::Removed : CleanResult::Kept;
    if (t == L"<P>")
        return ConvertParagraph(element) ? CleanResult::Removed : CleanResult::Kept;
    if (InList(kInlineRemovedWhenEmpty, t)) {
        if (!element.IsEmpty())
            return CleanResult::Kept;
        element.Remove();
        return CleanResult::Removed;
    }
    // HTML, HEAD and BODY stay only in their places: a second one that
    // broken markup left inside the document goes like an unknown tag.
    const xmlNode* parent = element.Node()->parent;
    const bool misplaced =
        (t == L"<HTML>" && parent && parent->type != XML_DOCUMENT_NODE && parent->type != XML_HTML_DOCUMENT_NODE) ||
        ((t == L"<HEAD>" || t == L"<BODY>") && LowerName(parent) != "html");
    if (InList(kKept, t) && !misplaced)
        return CleanResult::Kept;
    element.Unwrap();
    return CleanResult::Removed;
}

namespace {

xmlNode* NewElement(xmlDoc* doc, const char* name)
{
    return xmlNewDocNode(doc, nullptr, reinterpret_cast<const xmlChar*>(name), nullptr);
}

xmlNode* NewDivWithNbsp(xmlDoc* doc)
{
    xmlNode* div = NewElement(doc, "div");
    xmlAddChild(div, xmlNewDocText(doc, reinterpret_cast<const xmlChar*>("\xC2\xA0")));
    return div;
}

// Moves the children of from to the end of to; the content is cleaned
// already, so it is moved rather than written and parsed again.
void MoveChildren(xmlNode* from, xmlNode* to)
{
    while (xmlNode* child = from->children) {
        xmlUnlinkNode(child);
        xmlAddChild(to, child);
    }
}

}  // namespace

bool CEditorDocument::ConvertHeading(CEditorElement element, const std::wstring& tag)
{
    const int size = 7 - (tag.size() > 2 ? tag[2] - L'0' : 7);
    xmlNode* heading = element.Node();
    if (size < 1 || size > 6 || !heading || !heading->parent)
        return false;
    // <DIV><FONT size=N><B>content</B></FONT></DIV> after the heading.
    xmlNode* div = NewElement(m_doc, "div");
    xmlNode* font = NewElement(m_doc, "font");
    xmlNode* bold = NewElement(m_doc, "b");
    xmlNewProp(font, reinterpret_cast<const xmlChar*>("size"),
               reinterpret_cast<const xmlChar*>(std::to_string(size).c_str()));
    xmlAddChild(div, font);
    xmlAddChild(font, bold);
    MoveChildren(heading, bold);
    xmlAddNextSibling(heading, div);
    return element.Remove();
}

bool CEditorDocument::ConvertParagraph(CEditorElement element)
{
    // <DIV>&nbsp;</DIV><DIV>content</DIV><DIV>&nbsp;</DIV> in its place. The
    // tree does not remember whether the paragraph was closed; every one
    // keeps its blank line below as a closed one does.
    xmlNode* paragraph = element.Node();
    if (!paragraph || !paragraph->parent)
        return false;
    xmlNode* above = NewDivWithNbsp(m_doc);
    xmlNode* content = NewElement(m_doc, "div");
    xmlNode* below = NewDivWithNbsp(m_doc);
    MoveChildren(paragraph, content);
    xmlAddNextSibling(paragraph, above);
    xmlAddNextSibling(above, content);
    xmlAddNextSibling(content, below);
    return element.Remove();
}

bool IsAllowedLinkAddress(const std::string& utf8)
{
    return SafeHref(utf8);
}
