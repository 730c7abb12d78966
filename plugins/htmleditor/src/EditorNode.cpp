/*
 * Reads and edits the elements of a libxml2 tree through small handles, and writes the tree back
 * as HTML with upper-case tags and quotes only where a value needs them. HTML text enters the tree
 * in two steps: ParseFragment turns it into loose nodes, then LinkFragment puts them in place. The
 * tree holds UTF-8, while the handles take and return wide strings. A handle is a bare node
 * pointer, so freeing a node makes other handles to it unusable.
 */
#include "htmleditor/EditorNode.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "htmleditor/EditorStyle.h"
#include "htmleditor/EditorText.h"

namespace {

const xmlChar* X(const char* s)
{
    return reinterpret_cast<const xmlChar*>(s);
}

const char* C(const xmlChar* s)
{
    return reinterpret_cast<const char*>(s);
}

bool IsVoid(const std::string& name)
{
    // These have no end tag, so Serialize also leaves out any children they have in the tree.
    static const char* const kVoid[] = {"area", "base", "br",    "col",    "embed", "hr",       "img",   "input",
                                        "link", "meta", "param", "source", "wbr",   "basefont", "frame", "isindex"};
    for (const char* v : kVoid) {
        if (name == v)
            return true;
    }
    return false;
}

bool IsRawText(const std::string& name)
{
    return name == "script" || name == "style";
}

// Attribute values MSHTML would write without quotes.
bool IsPlainValue(const std::string& v)
{
    // An empty value needs quotes, or nothing would stand after the equals sign.
    if (v.empty())
        return false;
    for (char c : v) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '-' || c == '_' || c == '#' || c == '%';
        if (!ok)
            return false;
    }
    return true;
}

void AppendEscapedText(std::string& out, const char* text, bool inAttribute)
{
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += inAttribute ? "&quot;" : "\"";
            break;
        default:
            // A non-breaking space is the bytes C2 A0 in UTF-8. Reading p[1] stays within the
            // string, because after the last byte it is the closing zero.
            if (static_cast<unsigned char>(p[0]) == 0xC2 && static_cast<unsigned char>(p[1]) == 0xA0) {
                out += "&nbsp;";
                ++p;
            } else {
                out += *p;
            }
        }
    }
}

std::string AttributeValue(const xmlAttr* attr)
{
    if (!attr->children)
        return {};
    xmlChar* v = xmlNodeListGetString(attr->doc, attr->children, 1);
    std::string out = v ? C(v) : "";
    xmlFree(v);
    return out;
}

void Serialize(std::string& out, const xmlNode* node, bool keepMarkers);

void SerializeChildren(std::string& out, const xmlNode* node, bool keepMarkers)
{
    for (const xmlNode* c = node->children; c; c = c->next)
        Serialize(out, c, keepMarkers);
}

void Serialize(std::string& out, const xmlNode* node, bool keepMarkers)
{
    switch (node->type) {
    case XML_TEXT_NODE:
        if (node->content) {
            const std::string parent = node->parent ? LowerName(node->parent) : std::string();
            if (IsRawText(parent)) {
                // A raw-text element ends at "</": keep it from being written.
                const std::string raw = C(node->content);
                // The added backslash separates the two characters, so text that was written and
                // loaded once no longer matches, and writing it again adds nothing.
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    out += raw[i];
                    if (raw[i] == '<' && i + 1 < raw.size() && raw[i + 1] == '/')
                        out += '\\';
                }
            } else {
                AppendEscapedText(out, C(node->content), false);
            }
        }
        return;
    case XML_CDATA_SECTION_NODE:
        if (node->content)
            AppendEscapedText(out, C(node->content), false);
        return;
    case XML_ELEMENT_NODE:
        break;
    default:
        return;  // comments, processing instructions, the document type
    }
    const std::string name = LowerName(node);
    // Returning here drops a marker together with anything inside it.
    if (!keepMarkers && (name == kSelectionStart || name == kSelectionEnd))
        return;
    out += '<';
    for (char c : name)
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        out += ' ';
        out += C(a->name);
        // An attribute without a value, such as noshade, is written as its bare name.
        if (!a->children)
            continue;
        const std::string v = AttributeValue(a);
        out += '=';
        if (IsPlainValue(v)) {
            out += v;
        } else {
            out += '"';
            AppendEscapedText(out, v.c_str(), true);
            out += '"';
        }
    }
    out += '>';
    if (IsVoid(name))
        return;
    SerializeChildren(out, node, keepMarkers);
    out += "</";
    for (char c : name)
        out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    out += '>';
}

xmlAttr* FindAttribute(xmlNode* node, const std::string& lowerName)
{
    for (xmlAttr* a = node ? node->properties : nullptr; a; a = a->next) {
        if (AsciiLower(C(a->name)) == lowerName)
            return a;
    }
    return nullptr;
}

std::wstring Wide(const std::string& utf8)
{
    return Utf8ToWide(utf8);
}

std::string Narrow(const std::wstring& text)
{
    return WideToUtf8(text);
}

}  // namespace

std::string LowerName(const xmlNode* node)
{
    return node && node->name ? AsciiLower(C(node->name)) : std::string();
}

bool IsElement(const xmlNode* node)
{
    return node && node->type == XML_ELEMENT_NODE;
}

std::string SerializeNode(const xmlNode* node, bool childrenOnly, bool keepMarkers)
{
    std::string out;
    if (!node)
        return out;
    if (childrenOnly)
        SerializeChildren(out, node, keepMarkers);
    else
        Serialize(out, node, keepMarkers);
    return out;
}

// Parses the text in a temporary document and returns copies of the body's children, joined by
// next and prev but without a parent. The copies are made for doc, since the originals die with
// the temporary document. The caller has to pass the chain to LinkFragment, or nothing frees it. A
// failed parse gives an empty chain.
EditorFragment ParseFragment(xmlDoc* doc, const std::string& utf8)
{
    EditorFragment fragment;
    const std::string wrapped = "<html><body>" + utf8 + "</body></html>";
    htmlDocPtr tmp = htmlReadMemory(
        wrapped.data(), static_cast<int>(wrapped.size()), nullptr, "UTF-8",
        HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
    if (!tmp)
        return fragment;
    xmlNode* body = nullptr;
    for (xmlNode* n = xmlDocGetRootElement(tmp); n && !body;) {
        if (LowerName(n) == "body") {
            body = n;
            break;
        }
        n = n->children ? n->children : n->next;
        while (n && !IsElement(n))
            n = n->next;
    }
    xmlNode* last = nullptr;
    for (xmlNode* c = body ? body->children : nullptr; c; c = c->next) {
        xmlNode* copy = xmlDocCopyNode(c, doc, 1);
        if (!copy)
            continue;
        if (last) {
            last->next = copy;
            copy->prev = last;
        } else {
            fragment.first = copy;
        }
        last = copy;
    }
    xmlFreeDoc(tmp);
    return fragment;
}

// Puts a chain from ParseFragment into the tree: at the end of parent when ref is null, else
// beside ref. The nodes belong to the tree afterwards, so a chain can be linked only once.
void LinkFragment(EditorFragment fragment, xmlNode* parent, xmlNode* ref, bool after)
{
    xmlNode* n = fragment.first;
    xmlNode* anchor = ref;
    while (n) {
        // Read first, because the links are cleared below and libxml2 may merge a text node into
        // its neighbour and free it.
        xmlNode* next = n->next;
        n->next = nullptr;
        n->prev = nullptr;
        if (!anchor) {
            xmlAddChild(parent, n);
        } else if (after) {
            xmlAddNextSibling(anchor, n);
            anchor = n;
        } else {
            // In front of a fixed anchor the order keeps itself: a and then b, each put before
            // ref, stand as a, b, ref.
            xmlAddPrevSibling(anchor, n);
        }
        n = next;
    }
}

// Frees the node with everything below it and clears this handle only; other handles into the same
// subtree are left dangling. A node without a parent is refused.
bool CEditorNode::Remove()
{
    if (!m_node || !m_node->parent)
        return false;
    xmlUnlinkNode(m_node);
    xmlFreeNode(m_node);
    m_node = nullptr;
    return true;
}

bool CEditorNode::Unwrap()
{
    if (!m_node || !m_node->parent)
        return false;
    // Taking the first child each time and putting it before the node keeps the children in order.
    // Remove then frees only the emptied shell; called earlier, it would free the content too.
    while (xmlNode* child = m_node->children) {
        xmlUnlinkNode(child);
        xmlAddPrevSibling(m_node, child);
    }
    return Remove();
}

// Text, comments and the document node become an invalid handle. Climbing with GetParent relies on
// this to stop above the root element.
CEditorElement::CEditorElement(xmlNode* node) : CEditorNode(IsElement(node) ? node : nullptr) {}

bool CEditorElement::IsValid() const
{
    return IsElement(m_node);
}

CEditorElement CEditorElement::NextElement() const
{
    xmlNode* n = m_node ? m_node->next : nullptr;
    while (n && !IsElement(n))
        n = n->next;
    return CEditorElement(n);
}

CEditorElement CEditorElement::PreviousElement() const
{
    xmlNode* n = m_node ? m_node->prev : nullptr;
    while (n && !IsElement(n))
        n = n->prev;
    return CEditorElement(n);
}

CEditorElement CEditorElement::AppendChild(const CEditorNode& child)
{
    if (!IsValid() || !child.IsValid())
        return {};
    xmlUnlinkNode(child.Node());
    // A text child is attached too, but the returned handle is then invalid, since it accepts
    // elements only.
    return CEditorElement(xmlAddChild(m_node, child.Node()));
}

std::wstring CEditorElement::GetTagName() const
{
    return IsValid() ? AsciiUpper(Wide(LowerName(m_node))) : std::wstring();
}

std::wstring CEditorElement::GetClassName() const
{
    return GetAttribute(L"class");
}

std::wstring CEditorElement::GetInnerText() const
{
    if (!IsValid())
        return {};
    xmlChar* text = xmlNodeGetContent(m_node);
    std::wstring out = text ? Wide(C(text)) : std::wstring();
    xmlFree(text);
    return out;
}

std::wstring CEditorElement::GetInnerHtml() const
{
    return IsValid() ? Wide(SerializeNode(m_node, true)) : std::wstring();
}

std::wstring CEditorElement::GetElementHtml() const
{
    return IsValid() ? Wide(SerializeNode(m_node, false)) : std::wstring();
}

bool CEditorElement::SetInnerHtml(const std::wstring& html)
{
    if (!IsValid())
        return false;
    while (xmlNode* child = m_node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    LinkFragment(ParseFragment(m_node->doc, WideToUtf8(html)), m_node, nullptr, false);
    return true;
}

bool CEditorElement::SetDivText(const std::wstring& text)
{
    return SetInnerHtml(L"<DIV>" + text + L"</DIV>");
}

bool CEditorElement::IsEmpty() const
{
    // What GetInnerHtml would write is blank: only blank text, comments and
    // the selection markers (which are not written) inside.
    if (!IsValid())
        return true;
    for (const xmlNode* c = m_node->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            for (const xmlChar* p = c->content; p && *p; ++p) {
                // A non-breaking space is not blank here, so a paragraph that holds one does not
                // count as empty.
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    return false;
            }
        } else if (c->type == XML_ELEMENT_NODE) {
            const std::string name = LowerName(c);
            if (name != kSelectionStart && name != kSelectionEnd)
                return false;
        }
    }
    return true;
}

std::wstring CEditorElement::GetAttribute(const std::wstring& name) const
{
    const xmlAttr* a = IsValid() ? FindAttribute(m_node, AsciiLower(Narrow(name))) : nullptr;
    // A missing attribute and an empty one both read as an empty string.
    return a ? Wide(AttributeValue(a)) : std::wstring();
}

bool CEditorElement::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    if (!IsValid() || name.empty())
        return false;
    const std::string lower = AsciiLower(Narrow(name));
    // The old attribute is found in whatever case it was written and removed, so the element does
    // not end up with the same name twice. The new value is stored as plain text; Serialize does
    // the escaping.
    if (xmlAttr* old = FindAttribute(m_node, lower))
        xmlRemoveProp(old);
    return xmlNewProp(m_node, X(lower.c_str()), X(Narrow(value).c_str())) != nullptr;
}

bool CEditorElement::RemoveAttribute(const std::wstring& name)
{
    xmlAttr* a = IsValid() ? FindAttribute(m_node, AsciiLower(Narrow(name))) : nullptr;
    return a && xmlRemoveProp(a) == 0;
}

CEditorStyle CEditorElement::GetStyle() const
{
    return IsValid() ? CEditorStyle(m_node) : CEditorStyle();
}

CEditorElement CEditorElement::GetParent() const
{
    return CEditorElement(m_node ? m_node->parent : nullptr);
}

std::size_t CEditorElement::GetChildCount() const
{
    std::size_t n = 0;
    for (xmlNode* c = IsValid() ? m_node->children : nullptr; c; c = c->next)
        n += IsElement(c) ? 1 : 0;
    return n;
}

CEditorElement CEditorElement::GetChild(std::size_t i) const
{
    for (xmlNode* c = IsValid() ? m_node->children : nullptr; c; c = c->next) {
        if (IsElement(c) && i-- == 0)
            return CEditorElement(c);
    }
    return {};
}

CEditorElement CEditorElement::FindAncestor(const std::wstring& tag) const
{
    // Starts with the element itself. The tag must be given in upper case, because GetTagName
    // returns it so and the comparison is exact.
    for (CEditorElement e = *this; e.IsValid(); e = e.GetParent()) {
        if (e.GetTagName() == tag)
            return e;
    }
    return {};
}

CEditorElement CEditorElement::SkipAncestors(const std::wstring& list) const
{
    for (CEditorElement e = *this; e.IsValid(); e = e.GetParent()) {
        if (list.find(L"<" + e.GetTagName() + L">") == std::wstring::npos)
            return e;
    }
    return {};
}

// The two flags choose among four places: first or last inside the element, or just before or just
// after it. Outside needs a parent to link into. An element without children takes the append
// branch even for atStart, as there is no first child to stand in front of.
bool CEditorElement::InsertHtml(const std::wstring& html, bool atStart, bool inside)
{
    if (!IsValid() || (!inside && !m_node->parent))
        return false;
    const EditorFragment fragment = ParseFragment(m_node->doc, WideToUtf8(html));
    if (inside && atStart && m_node->children)
        LinkFragment(fragment, m_node, m_node->children, false);
    else if (inside)
        LinkFragment(fragment, m_node, nullptr, false);
    else
        LinkFragment(fragment, m_node->parent, m_node, !atStart);
    return true;
}

CEditorElement CEditorElement::AppendNewChild(const std::wstring& tag)
{
    if (!IsValid())
        return {};
    // The name is stored in lower case, as the HTML parser stores it; the serializer raises it
    // when writing.
    xmlNode* n = xmlNewDocNode(m_node->doc, nullptr, X(AsciiLower(Narrow(tag)).c_str()), nullptr);
    return CEditorElement(n ? xmlAddChild(m_node, n) : nullptr);
}

bool CEditorImage::IsValid() const
{
    return CEditorElement::IsValid() && LowerName(m_node) == "img";
}

std::wstring CEditorImage::GetHref() const
{
    return IsValid() ? GetAttribute(L"src") : std::wstring();
}

bool CEditorImage::SetSrc(const std::wstring& src)
{
    return IsValid() && SetAttribute(L"src", src);
}

bool CEditorHorzRule::IsValid() const
{
    return CEditorElement::IsValid() && LowerName(m_node) == "hr";
}

std::wstring CEditorHorzRule::GetProperty(int i) const
{
    if (!IsValid())
        return {};
    static const wchar_t* const kNames[] = {L"color", L"size", L"width"};
    static const wchar_t* const kUnset[] = {L"", L"2", L"100%"};
    if (i < 0 || i > 2)
        return {};
    // An unset attribute reads as its default, so a rule without a size gives 2. Values are raised
    // too, so red reads as RED.
    const std::wstring v = GetAttribute(kNames[i]);
    return AsciiUpper(v.empty() ? kUnset[i] : v);
}

bool CEditorHorzRule::SetProperty(int i, const std::wstring& value)
{
    static const wchar_t* const kNames[] = {L"color", L"size", L"width"};
    return IsValid() && i >= 0 && i <= 2 && SetAttribute(kNames[i], value);
}

bool CEditorHorzRule::IsShaded() const
{
    // Presence alone counts: noshade with no value also turns the shading off.
    return IsValid() && !FindAttribute(m_node, "noshade");
}

bool CEditorHorzRule::SetShaded(bool shaded)
{
    if (!IsValid())
        return false;
    if (shaded) {
        RemoveAttribute(L"noshade");
        return true;
    }
    // Tested first, so a second call does not add the attribute twice. The null value makes
    // Serialize write the bare name.
    if (!FindAttribute(m_node, "noshade"))
        xmlNewProp(m_node, X("noshade"), nullptr);
    return true;
}
