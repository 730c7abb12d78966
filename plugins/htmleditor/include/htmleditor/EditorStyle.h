#pragma once
// The inline style of an element, or the declarations of one rule of a
// document's embedded style sheet (a STYLE element's text), as properties of
// the editor's fixed table.
#include <cstddef>
#include <string>
#include <vector>

struct _xmlNode;

// The properties the editor reads and writes, by index.
enum EditorStyleProperty {
    kStyleBackgroundColor = 0,
    kStyleColor,
    kStyleBorder,
    kStyleBorderWidth,
    kStyleBorderStyle,
    kStyleFontSize,
    kStyleFontFamily,
    kStyleWidth,
    kStyleHeight,
    kStyleTextDecoration,
};

// The CSS name of a property with its colon ("font-size:"); "" outside 0-9.
const char* EditorStyleCssName(int index);

class CEditorStyle {
public:
    CEditorStyle() = default;
    // The inline style of an element.
    explicit CEditorStyle(_xmlNode* element) : m_element(element) {}
    // Rule number rule of the sheet element.
    CEditorStyle(_xmlNode* sheet, std::size_t rule) : m_sheet(sheet), m_rule(rule) {}
    virtual ~CEditorStyle() = default;
    CEditorStyle(const CEditorStyle&) = default;
    CEditorStyle& operator=(const CEditorStyle&) = default;

    virtual bool IsValid() const { return m_element || m_sheet; }
    std::wstring GetProperty(int index) const;
    // An empty value removes the declaration.
    bool SetProperty(int index, const std::wstring& value);

private:
    std::string Declarations() const;
    bool SetDeclarations(const std::string& text);

    _xmlNode* m_element = nullptr;
    _xmlNode* m_sheet = nullptr;
    std::size_t m_rule = 0;
};

class CEditorStyleSheet {
public:
    CEditorStyleSheet() = default;
    explicit CEditorStyleSheet(_xmlNode* styleElement) : m_sheet(styleElement) {}
    virtual ~CEditorStyleSheet() = default;
    CEditorStyleSheet(const CEditorStyleSheet&) = default;
    CEditorStyleSheet& operator=(const CEditorStyleSheet&) = default;

    virtual bool IsValid() const { return m_sheet != nullptr; }
    // The first rule whose selector equals selector without regard to case.
    CEditorStyle FindRule(const std::wstring& selector) const;
    // selector { CSS name of index followed by value } at the end.
    bool AddRule(const std::wstring& selector, int index, const std::wstring& value);
    bool SetRuleProperty(const std::wstring& selector, int index, const std::wstring& value);

private:
    _xmlNode* m_sheet = nullptr;
};

// --- the sheet text, for CEditorStyle ---
struct EditorCssRule {
    std::string selector;
    std::string declarations;
};
std::vector<EditorCssRule> ParseStyleSheet(const std::string& text);
std::string WriteStyleSheet(const std::vector<EditorCssRule>& rules);
