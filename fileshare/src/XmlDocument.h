#pragma once
// The XML of the file sharing's own files: the part files' state files and
// the two share lists. They are read and written as the files of earlier
// clients hold them: UTF-16LE code units without a byte-order mark, the
// declaration and the whole element tree on one line. The reader keeps that
// format's own rules, which a conforming parser does not: the declaration is
// required, names compare ignoring case, "&nbsp;" is a blank, and white space
// in values folds to one blank.
//
// No state; any thread.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class CXmlElement {
public:
    CXmlElement() = default;
    explicit CXmlElement(std::wstring name) : m_name(std::move(name)) {}

    const std::wstring& Name() const { return m_name; }
    // Names of elements and attributes compare ignoring ASCII case.
    bool NameIs(const std::wstring& name) const;

    // Null when absent; a repeated attribute has replaced the earlier one.
    const std::wstring* Attribute(const std::wstring& name) const;
    void SetAttribute(const std::wstring& name, const std::wstring& value);
    const std::vector<std::pair<std::wstring, std::wstring>>& Attributes() const { return m_attributes; }

    CXmlElement& AddChild(const std::wstring& name);
    const std::vector<CXmlElement>& Children() const { return m_children; }

private:
    friend class CXmlReader;
    std::wstring m_name;
    std::vector<std::pair<std::wstring, std::wstring>> m_attributes;
    std::vector<CXmlElement> m_children;
};

// The document as code units: the declaration followed by the root, elements
// without children in the empty form, values with the five entities and every
// code unit of 128 or more as a decimal character reference, so that the text
// is ASCII.
std::u16string WriteXmlDocument(const CXmlElement& root);
// The code units as the files hold them, two bytes each, low byte first.
std::string Utf16LeBytes(const std::u16string& units);

// Parses a document; false when it does not begin with the declaration or is
// not well formed up to the end of its root element.
bool ParseXmlDocument(const std::u16string& text, CXmlElement& root);

// Reads a file of UTF-16LE code units up to its first line feed; false when
// it cannot be read or is longer than maxBytes (then nothing is parsed).
bool ReadXmlFile(const std::wstring& path, std::size_t maxBytes, std::u16string& text);

// Replaces the file at path by bytes so that a crash of the program leaves
// either the old file or the new one: written to path + ".tmp" and renamed
// over; with sync the new bytes reach the disk before the rename, so that a
// power cut does not leave the new name on an empty file either. False (the
// old file untouched) when any step fails.
bool SaveFileReplacing(const std::wstring& path, const std::string& bytes, bool sync);
