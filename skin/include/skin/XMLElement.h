#pragma once
// The skin library's own XML element reader, also used for "version.xml".
//
// It reads the subset of XML the suite's files are written in: one root
// element with attributes, child elements, text, comments and CDATA, in UTF-8
// or UTF-16 (with a byte-order mark), at most 4 MiB. Names of elements match
// without regard to case through IsNamed/GetElementByName; attribute names are
// stored in lower case and looked up in lower case. Any syntax error rejects
// the whole document.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "skin/KVSkinExport.h"

class KVSKIN_API CXMLElement {
public:
    // Files longer than this are not read: skin and manifest files are small,
    // and the limit keeps a wrong file from being pulled into memory whole.
    static constexpr std::size_t kMaxFileSize = 4u * 1024u * 1024u;
    // Deeper nesting than this is refused, so a hostile file cannot exhaust
    // the stack of the recursive reader.
    static constexpr int kMaxDepth = 200;

    CXMLElement() = default;
    CXMLElement(const CXMLElement&) = delete;
    CXMLElement& operator=(const CXMLElement&) = delete;

    // The root element of the file, or null; error (when given) then says
    // what failed and where.
    static std::unique_ptr<CXMLElement> FromFile(const std::wstring& path, std::wstring* error = nullptr);
    // The same for the bytes of a file (encoding detected as for a file).
    static std::unique_ptr<CXMLElement> FromBytes(std::string_view bytes, std::wstring* error = nullptr);

    const std::wstring& GetName() const { return m_name; }
    bool IsNamed(std::wstring_view name) const;
    // The element's text: its text pieces and CDATA sections joined.
    const std::wstring& GetValue() const { return m_value; }

    std::size_t GetElementCount() const { return m_children.size(); }
    const CXMLElement* GetElement(std::size_t index) const;
    const std::vector<std::unique_ptr<CXMLElement>>& GetElements() const { return m_children; }
    // The first child of that name (case ignored), or null.
    const CXMLElement* GetElementByName(std::wstring_view name) const;

    bool HasAttribute(std::wstring_view name) const;
    std::wstring GetAttributeValue(std::wstring_view name, const std::wstring& fallback = std::wstring()) const;
    const std::map<std::wstring, std::wstring>& GetAttributes() const { return m_attributes; }

private:
    friend class CXMLReader;
    std::wstring m_name;
    std::wstring m_value;
    std::map<std::wstring, std::wstring> m_attributes;  // keys in lower case
    std::vector<std::unique_ptr<CXMLElement>> m_children;
};

// Lower-cases a name the way element and attribute names are compared.
KVSKIN_API std::wstring XmlLower(std::wstring_view text);
