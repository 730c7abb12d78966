/*
 * Reads and changes single CSS properties, either in an element's style attribute or in one rule
 * of a style sheet element. No parsed form is kept: a call parses the current text into a list,
 * looks up or changes an entry, and a change writes the whole text back. CEditorStyle hides which
 * of the two places it works on, and CEditorStyleSheet finds rules for it or adds new ones.
 */
#include "htmleditor/EditorStyle.h"

#include <libxml/tree.h>

#include "htmleditor/EditorText.h"

namespace {

// A property's index is its position here, and the bound in EditorStyleCssName must match the
// length. AddRule uses the colon as it stands; PropertyName cuts it off.
const char* const kCssNames[] = {"background-color:", "color:",       "border:", "border-width:", "border-style:",
                                 "font-size:",        "font-family:", "width:",  "height:",       "text-decoration:"};

std::string Trim(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const std::size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

struct Declaration {
    std::string name;  // lower case
    std::string value;
};

// Splits at semicolons and then at the first colon, so a value may hold further colons. The text
// "Color : red; ;width:10px" gives color with red and width with 10px. Items without a name or a
// colon are dropped, and so vanish when the list is written back.
std::vector<Declaration> ParseDeclarations(const std::string& text)
{
    std::vector<Declaration> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(at, end - at);
        const std::size_t colon = item.find(':');
        if (colon != std::string::npos && !Trim(item.substr(0, colon)).empty())
            out.push_back({AsciiLower(Trim(item.substr(0, colon))), Trim(item.substr(colon + 1))});
        at = end + 1;
    }
    return out;
}

std::string WriteDeclarations(const std::vector<Declaration>& decls)
{
    std::string out;
    for (const Declaration& d : decls) {
        if (!out.empty())
            out += ";";
        out += d.name + ":" + d.value;
    }
    return out;
}

std::string PropertyName(int index)
{
    const std::string css = EditorStyleCssName(index);
    return css.empty() ? css : css.substr(0, css.size() - 1);
}

std::string NodeText(xmlNode* node)
{
    xmlChar* text = xmlNodeGetContent(node);
    std::string out = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return out;
}

void SetNodeText(xmlNode* node, const std::string& text)
{
    while (xmlNode* child = node->children) {
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    xmlAddChild(node, xmlNewDocTextLen(node->doc, reinterpret_cast<const xmlChar*>(text.data()),
                                       static_cast<int>(text.size())));
}

}  // namespace

const char* EditorStyleCssName(int index)
{
    return index >= 0 && index < 10 ? kCssNames[index] : "";
}

std::vector<EditorCssRule> ParseStyleSheet(const std::string& text)
{
    std::vector<EditorCssRule> rules;
    std::size_t at = 0;
    while (true) {
        const std::size_t open = text.find('{', at);
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find('}', open);
        // Without a closing brace the rest of the text belongs to this last rule, and
        // WriteStyleSheet then adds the brace.
        const std::size_t end = close == std::string::npos ? text.size() : close;
        rules.push_back({Trim(text.substr(at, open - at)), Trim(text.substr(open + 1, end - open - 1))});
        if (close == std::string::npos)
            break;
        at = close + 1;
    }
    return rules;
}

std::string WriteStyleSheet(const std::vector<EditorCssRule>& rules)
{
    std::string out;
    for (const EditorCssRule& r : rules)
        out += r.selector + " {" + r.declarations + "}\n";
    return out;
}

std::string CEditorStyle::Declarations() const
{
    if (m_element) {
        xmlChar* v = xmlGetProp(m_element, reinterpret_cast<const xmlChar*>("style"));
        std::string out = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return out;
    }
    // A rule is found again by its position on each call. If the sheet has become shorter since,
    // the index may lie past the end, and the result is empty.
    const std::vector<EditorCssRule> rules = ParseStyleSheet(NodeText(m_sheet));
    return m_rule < rules.size() ? rules[m_rule].declarations : std::string();
}

bool CEditorStyle::SetDeclarations(const std::string& text)
{
    if (m_element) {
        // An element with no declarations left loses the attribute. A rule with none stays in the
        // sheet, which keeps the positions held by other handles valid.
        if (text.empty())
            xmlUnsetProp(m_element, reinterpret_cast<const xmlChar*>("style"));
        else
            xmlSetProp(m_element, reinterpret_cast<const xmlChar*>("style"),
                       reinterpret_cast<const xmlChar*>(text.c_str()));
        return true;
    }
    std::vector<EditorCssRule> rules = ParseStyleSheet(NodeText(m_sheet));
    if (m_rule >= rules.size())
        return false;
    rules[m_rule].declarations = text;
    SetNodeText(m_sheet, WriteStyleSheet(rules));
    return true;
}

std::wstring CEditorStyle::GetProperty(int index) const
{
    const std::string name = PropertyName(index);
    if (!IsValid() || name.empty())
        return {};
    for (const Declaration& d : ParseDeclarations(Declarations())) {
        if (d.name == name)
            return Utf8ToWide(d.value);
    }
    return {};
}

bool CEditorStyle::SetProperty(int index, const std::wstring& value)
{
    const std::string name = PropertyName(index);
    if (!IsValid() || name.empty())
        return false;
    // A value cannot end its declaration or the rule it stands in.
    std::string v = WideToUtf8(value);
    if (v.find_first_of(";{}<>") != std::string::npos)
        return false;
    std::vector<Declaration> decls = ParseDeclarations(Declarations());
    bool found = false;
    for (auto it = decls.begin(); it != decls.end();) {
        if (it->name == name) {
            // The first match is changed and later ones are erased: setting color to green in
            // color:red;width:5px;color:blue leaves color:green;width:5px. An empty value erases
            // them all.
            if (found || v.empty()) {
                it = decls.erase(it);
                continue;
            }
            it->value = v;
            found = true;
        }
        ++it;
    }
    if (!found && !v.empty())
        decls.push_back({name, v});
    return SetDeclarations(WriteDeclarations(decls));
}

CEditorStyle CEditorStyleSheet::FindRule(const std::wstring& selector) const
{
    if (!IsValid())
        return {};
    const std::vector<EditorCssRule> rules = ParseStyleSheet(NodeText(m_sheet));
    for (std::size_t i = 0; i < rules.size(); ++i) {
        // The whole selector is compared, without regard to case, so BODY does not find a rule
        // written for BODY, P. The first match wins.
        if (EqualsNoCase(Utf8ToWide(rules[i].selector), selector))
            return CEditorStyle(m_sheet, i);
    }
    return {};
}

bool CEditorStyleSheet::AddRule(const std::wstring& selector, int index, const std::wstring& value)
{
    const std::string css = EditorStyleCssName(index);
    const std::string sel = WideToUtf8(selector);
    const std::string v = WideToUtf8(value);
    // A brace or semicolon in either text could end the rule or declaration early, and an angle
    // bracket could end the STYLE element.
    if (!IsValid() || css.empty() || sel.empty() || (sel + v).find_first_of(";{}<>") != std::string::npos)
        return false;
    std::vector<EditorCssRule> rules = ParseStyleSheet(NodeText(m_sheet));
    // Added at the end, so the positions of existing rules stay valid for handles from FindRule.
    rules.push_back({sel, css + v});
    SetNodeText(m_sheet, WriteStyleSheet(rules));
    return true;
}

bool CEditorStyleSheet::SetRuleProperty(const std::wstring& selector, int index, const std::wstring& value)
{
    CEditorStyle rule = FindRule(selector);
    return rule.IsValid() ? rule.SetProperty(index, value) : AddRule(selector, index, value);
}
