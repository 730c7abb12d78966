#pragma once
// Values over the nodes of the editor's document tree (libxml2's HTML tree):
// copied freely, an operation that finds nothing gives an invalid wrapper.
// A wrapper does not keep its node alive: after Remove, or once the document
// is reloaded, wrappers of the removed nodes must not be used. Everything
// runs on the thread that owns the document.
#include <cstddef>
#include <string>

struct _xmlNode;
struct _xmlDoc;

class CEditorStyle;

class CEditorNode {
public:
    CEditorNode() = default;
    explicit CEditorNode(_xmlNode* node) : m_node(node) {}
    virtual ~CEditorNode() = default;
    CEditorNode(const CEditorNode&) = default;
    CEditorNode& operator=(const CEditorNode&) = default;

    virtual bool IsValid() const { return m_node != nullptr; }
    _xmlNode* Node() const { return m_node; }

    // Removes the node with its content; the wrapper becomes invalid.
    bool Remove();
    // Removes the node and leaves its children in its place.
    bool Unwrap();

protected:
    _xmlNode* m_node = nullptr;
};

class CEditorElement : public CEditorNode {
public:
    CEditorElement() = default;
    explicit CEditorElement(_xmlNode* node);

    bool IsValid() const override;

    CEditorElement NextElement() const;
    CEditorElement PreviousElement() const;
    CEditorElement AppendChild(const CEditorNode& child);

    // Tag names in upper case, as the editor's lists write them.
    std::wstring GetTagName() const;
    std::wstring GetClassName() const;
    std::wstring GetInnerText() const;
    std::wstring GetInnerHtml() const;
    std::wstring GetElementHtml() const;
    bool SetInnerHtml(const std::wstring& html);
    bool SetDivText(const std::wstring& text);
    // The inner HTML is empty once blanks, tabs, CR and LF are trimmed.
    bool IsEmpty() const;

    // Attribute names without regard to case.
    std::wstring GetAttribute(const std::wstring& name) const;
    bool SetAttribute(const std::wstring& name, const std::wstring& value);
    bool RemoveAttribute(const std::wstring& name);
    CEditorStyle GetStyle() const;

    CEditorElement GetParent() const;
    std::size_t GetChildCount() const;
    CEditorElement GetChild(std::size_t i) const;
    // This element or its nearest ancestor with that tag (upper case).
    CEditorElement FindAncestor(const std::wstring& tag) const;
    // This element or its nearest ancestor whose "<TAG>" is not in list.
    CEditorElement SkipAncestors(const std::wstring& list) const;
    // Inserts parsed HTML inside or beside the element, at its start or end.
    bool InsertHtml(const std::wstring& html, bool atStart, bool inside);
    CEditorElement AppendNewChild(const std::wstring& tag);
};

class CEditorImage : public CEditorElement {
public:
    CEditorImage() = default;
    explicit CEditorImage(_xmlNode* node) : CEditorElement(node) {}
    bool IsValid() const override;
    // The picture's address; documents here are loaded from text, so the
    // written address is the absolute one.
    std::wstring GetHref() const;
    bool SetSrc(const std::wstring& src);
};

class CEditorHorzRule : public CEditorElement {
public:
    CEditorHorzRule() = default;
    explicit CEditorHorzRule(_xmlNode* node) : CEditorElement(node) {}
    bool IsValid() const override;
    // 0 colour, 1 size ("2" when unset), 2 width ("100%" when unset), upper case.
    std::wstring GetProperty(int i) const;
    bool SetProperty(int i, const std::wstring& value);
    bool IsShaded() const;
    bool SetShaded(bool shaded);
};

// --- helpers the editor's other files share ---

// The two elements the page's bridge script puts around the selection before
// the document is read, and puts the selection back from after it is written.
inline constexpr const char* kSelectionStart = "kvselstart";
inline constexpr const char* kSelectionEnd = "kvselend";

// UTF-8 HTML of node (the node itself, or only its children), as the editor
// writes documents: upper-case tags, attribute values unquoted when plain,
// no comments; the selection markers are left out unless keepMarkers.
std::string SerializeNode(const _xmlNode* node, bool childrenOnly, bool keepMarkers = false);
// Nodes of the document parsed from an HTML fragment, not yet linked; the
// caller links or frees each.
struct EditorFragment {
    _xmlNode* first = nullptr;  // a chain through next; the caller owns it
};
EditorFragment ParseFragment(_xmlDoc* doc, const std::string& utf8);
// Links the chain before (or, with after, behind) the reference node, or as
// the last children of parent when ref is null.
void LinkFragment(EditorFragment fragment, _xmlNode* parent, _xmlNode* ref, bool after);
std::string LowerName(const _xmlNode* node);
bool IsElement(const _xmlNode* node);
