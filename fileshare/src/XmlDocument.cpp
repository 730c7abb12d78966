/*
 * Writes and reads small XML documents held as a tree of elements, and moves them to and from disk
 * as little-endian UTF-16. For saving, WriteXmlDocument builds the text, Utf16LeBytes turns it
 * into bytes and SaveFileReplacing puts them in place. For loading, ReadXmlFile yields the text
 * and ParseXmlDocument the tree. The reader takes only a subset of XML and refuses the whole
 * document at the first breach. Names match without regard to ASCII case throughout.
 */
#include "XmlDocument.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "base/TextConv.h"

namespace {

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Folds only ASCII letters. The upper halves are compared as well, because a wide character can
// exceed 16 bits: 'A' (0x41) and U+10041 must differ.
bool SameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(static_cast<char16_t>(a[i] & 0xFFFF)) != LowerAscii(static_cast<char16_t>(b[i] & 0xFFFF)) ||
            (a[i] >> 16) != (b[i] >> 16))
            return false;
    return true;
}

void AppendAscii(std::u16string& out, const char* text)
{
    while (*text != 0)
        out += static_cast<char16_t>(*text++);
}

// Leaves only ASCII in the output. Each UTF-16 unit from 128 up gets its own number, so U+1F600
// goes out as its two surrogates, "&#55357;&#56832;", the form Value reads back.
void AppendEscaped(std::u16string& out, const std::wstring& value)
{
    for (char16_t unit : WCS2UTF16(value)) {
        switch (unit) {
        case u'"':
            AppendAscii(out, "&quot;");
            break;
        case u'&':
            AppendAscii(out, "&amp;");
            break;
        case u'\'':
            AppendAscii(out, "&apos;");
            break;
        case u'<':
            AppendAscii(out, "&lt;");
            break;
        case u'>':
            AppendAscii(out, "&gt;");
            break;
        default:
            if (unit >= 128) {
                // The longest number, "&#65535;", takes 9 characters with its closing null.
                char number[16];
                std::snprintf(number, sizeof number, "&#%u;", static_cast<unsigned>(unit));
                AppendAscii(out, number);
            } else {
                out += unit;
            }
        }
    }
}

// Names go out unescaped, so they must consist of characters IsNameChar takes, or the document
// cannot be read back.
void AppendName(std::u16string& out, const std::wstring& name)
{
    for (wchar_t c : name)
        out += static_cast<char16_t>(c);
}

}  // namespace

bool CXmlElement::NameIs(const std::wstring& name) const
{
    return SameIgnoringCase(m_name, name);
}

// The result points into the element and is no copy; null means the attribute is absent, which
// differs from an empty value.
const std::wstring* CXmlElement::Attribute(const std::wstring& name) const
{
    for (const auto& [key, value] : m_attributes)
        if (SameIgnoringCase(key, name))
            return &value;
    return nullptr;
}

// A name already there, in whatever case, keeps its place and spelling and gets the new value, so
// an element never holds two attributes that Attribute could not tell apart.
void CXmlElement::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    for (auto& [key, old] : m_attributes)
        if (SameIgnoringCase(key, name)) {
            old = value;
            return;
        }
    m_attributes.emplace_back(name, value);
}

// Returns the stored child itself, so the caller can fill it in place.
CXmlElement& CXmlElement::AddChild(const std::wstring& name)
{
    return m_children.emplace_back(name);
}

// Reads one document over code units. Every method leaves m_at after what it
// took and answers false on the first thing the format does not allow.
class CXmlReader {
public:
    explicit CXmlReader(const std::u16string& text) : m_text(text) {}

    bool Document(CXmlElement& root)
    {
        SkipBlanks();
        // The match is literal: exactly one blank and a double quote. The version itself is not
        // examined, as the search below jumps to the closing "?>".
        if (!Take(u"<?xml version=") || !Take(u"\""))
            return false;
        const std::size_t end = m_text.find(u"?>", m_at);
        if (end == std::u16string::npos)
            return false;
        m_at = end + 2;
        bool doctypeSeen = false;
        // Comments and one DOCTYPE may come in any order. A second DOCTYPE leaves the loop and
        // fails in Element, where "!" cannot begin a name.
        for (;;) {
            SkipBlanks();
            if (Take(u"<!--")) {
                const std::size_t close = m_text.find(u"-->", m_at);
                if (close == std::u16string::npos)
                    return false;
                m_at = close + 3;
            } else if (!doctypeSeen && Take(u"<!DOCTYPE")) {
                doctypeSeen = true;
                if (!SkipDoctype())
                    return false;
            } else {
                break;
            }
        }
        // Reading ends with the root's end tag; whatever follows it is not looked at.
        return Element(root, 0);
    }

private:
    static bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    static bool IsNameChar(char16_t c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u':' || c == u'_';
    }

    bool AtEnd() const { return m_at >= m_text.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(m_text[m_at]))
            ++m_at;
    }
    // A failed match moves nothing, so callers can try one form after another. Near the end of the
    // text compare sees a shorter piece and reports a mismatch, but it throws if m_at lies beyond
    // the size, so m_at must never pass it.
    bool Take(std::u16string_view what)
    {
        if (m_text.compare(m_at, what.size(), what) != 0)
            return false;
        m_at += what.size();
        return true;
    }
    // A '>' counts as the end only outside the brackets, so the one closing the declaration in
    // "[<!ELEMENT a ANY>]>" is passed over.
    bool SkipDoctype()
    {
        int depth = 0;
        for (; !AtEnd(); ++m_at) {
            if (m_text[m_at] == u'[')
                ++depth;
            else if (m_text[m_at] == u']')
                --depth;
            else if (m_text[m_at] == u'>' && depth <= 0) {
                ++m_at;
                return true;
            }
        }
        return false;
    }
    bool Name(std::wstring& name)
    {
        name.clear();
        while (!AtEnd() && IsNameChar(m_text[m_at]))
            name += static_cast<wchar_t>(m_text[m_at++]);
        return !name.empty();
    }

    // The value between its quotes: blanks folded, entities decoded.
    bool Value(std::wstring& value)
    {
        if (AtEnd() || (m_text[m_at] != u'"' && m_text[m_at] != u'\''))
            return false;
        const char16_t quote = m_text[m_at++];
        const std::size_t close = m_text.find(quote, m_at);
        if (close == std::u16string::npos)
            return false;
        std::u16string folded;
        bool blank = true;  // drops the leading white space
        // Each run of blanks becomes one space: " a \n b " gives "a b ", with a single space left
        // at the end. Folding comes before decoding, so blanks written as "&#32;" are all kept.
        for (std::size_t i = m_at; i < close; ++i) {
            const char16_t c = m_text[i];
            if (IsBlank(c)) {
                if (!blank)
                    folded += u' ';
                blank = true;
            } else {
                folded += c;
                blank = false;
            }
        }
        m_at = close + 1;
        std::u16string decoded;
        for (std::size_t i = 0; i < folded.size(); ++i) {
            if (folded[i] != u'&') {
                decoded += folded[i];
                continue;
            }
            // A bare '&' has to be escaped: without a semicolon after it, or with an unknown name
            // before that semicolon, the value is refused.
            const std::size_t semi = folded.find(u';', i);
            if (semi == std::u16string::npos)
                return false;
            const std::u16string entity = folded.substr(i + 1, semi - i - 1);
            if (entity == u"amp")
                decoded += u'&';
            else if (entity == u"lt")
                decoded += u'<';
            else if (entity == u"gt")
                decoded += u'>';
            else if (entity == u"quot")
                decoded += u'"';
            else if (entity == u"apos")
                decoded += u'\'';
            else if (entity == u"nbsp")
                decoded += u' ';
            else if (entity.size() >= 2 && entity[0] == u'#') {
                std::uint32_t n = 0;
                for (std::size_t k = 1; k < entity.size(); ++k) {
                    // Only decimal digits pass, so "&#x41;" is refused. Testing n before the
                    // multiplication keeps it from overflowing however many digits follow.
                    if (entity[k] < u'0' || entity[k] > u'9' || n > 0x10FFFF)
                        return false;
                    n = n * 10 + static_cast<std::uint32_t>(entity[k] - u'0');
                }
                // One reference stands for one UTF-16 unit. "&#128512;" is therefore refused, and
                // that character has to come as two surrogates.
                if (n == 0 || n > 0xFFFF)
                    return false;
                decoded += static_cast<char16_t>(n);
            } else {
                return false;
            }
            // Continues after the semicolon, so decoded text is not decoded again: "&amp;lt;"
            // yields "&lt;".
            i = semi;
        }
        // Converted as a whole, once both halves of a surrogate pair stand side by side.
        value = UTF162WCS(decoded);
        return true;
    }

    // Reads the start tag with its attributes, then calls itself for each child until its own end
    // tag. The root has depth 0, so 17 nested levels pass and an eighteenth fails.
    bool Element(CXmlElement& element, int depth)
    {
        // Deeper trees than the files ever hold are refused rather than
        // followed down the stack.
        if (depth > 16 || !Take(u"<") || !Name(element.m_name))
            return false;
        for (;;) {
            SkipBlanks();
            if (Take(u"/>"))
                return true;
            if (Take(u">"))
                break;
            std::wstring name;
            std::wstring value;
            if (!Name(name))
                return false;
            SkipBlanks();
            if (!Take(u"="))
                return false;
            SkipBlanks();
            if (!Value(value))
                return false;
            // When a tag repeats an attribute, the last value wins.
            element.SetAttribute(name, value);
        }
        for (;;) {
            // Text between elements carries nothing in these files.
            const std::size_t open = m_text.find(u'<', m_at);
            if (open == std::u16string::npos)
                return false;
            m_at = open;
            // End tags and comments must be tried before a child, since they begin with '<' too
            // and Element would fail on them.
            if (Take(u"</")) {
                std::wstring name;
                if (!Name(name) || !SameIgnoringCase(name, element.m_name))
                    return false;
                SkipBlanks();
                return Take(u">");
            }
            if (Take(u"<!--")) {
                const std::size_t close = m_text.find(u"-->", m_at);
                if (close == std::u16string::npos)
                    return false;
                m_at = close + 3;
                continue;
            }
            CXmlElement child;
            if (!Element(child, depth + 1))
                return false;
            element.m_children.push_back(std::move(child));
        }
    }

    // Held by reference, so the text must outlive the reader.
    const std::u16string& m_text;
    std::size_t m_at = 0;
};

namespace {

// Adds no line breaks or indentation of its own, which matters because ReadXmlFile stops at the
// first line feed.
void WriteElement(std::u16string& out, const CXmlElement& element)
{
    out += u'<';
    AppendName(out, element.Name());
    for (const auto& [name, value] : element.Attributes()) {
        out += u' ';
        AppendName(out, name);
        AppendAscii(out, "=\"");
        AppendEscaped(out, value);
        out += u'"';
    }
    if (element.Children().empty()) {
        AppendAscii(out, "/>");
        return;
    }
    out += u'>';
    for (const CXmlElement& child : element.Children())
        WriteElement(out, child);
    AppendAscii(out, "</");
    AppendName(out, element.Name());
    out += u'>';
}

}  // namespace

std::u16string WriteXmlDocument(const CXmlElement& root)
{
    std::u16string out = u"<?xml version=\"1.0\"?>";
    WriteElement(out, root);
    return out;
}

// Splits each unit by arithmetic, so the low byte comes first on any machine: 'A' becomes 41 00 in
// hexadecimal.
std::string Utf16LeBytes(const std::u16string& units)
{
    std::string bytes;
    bytes.reserve(units.size() * 2);
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

bool ParseXmlDocument(const std::u16string& text, CXmlElement& root)
{
    // Parsed apart from root, so a document that fails halfway leaves the caller's tree as it was.
    CXmlElement parsed;
    if (!CXmlReader(text).Document(parsed))
        return false;
    root = std::move(parsed);
    return true;
}

// Answers false, with text untouched, when the file cannot be opened or read or is larger than
// maxBytes. An empty file succeeds with empty text, which ParseXmlDocument then refuses.
bool ReadXmlFile(const std::wstring& path, std::size_t maxBytes, std::u16string& text)
{
    std::FILE* file = std::fopen(WCS2FSPath(path).c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string bytes;
    char buffer[16384];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        // Checked after each block, so an oversized file costs at most one buffer beyond the
        // limit. Exactly maxBytes is still accepted.
        if (bytes.size() > maxBytes)
            break;
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || bytes.size() > maxBytes)
        return false;
    text.clear();
    // An odd last byte is dropped. The casts to unsigned char keep bytes from 0x80 up from being
    // sign-extended into the other half of the unit.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit == u'\n')
            break;
        text += unit;
    }
    return true;
}

bool SaveFileReplacing(const std::wstring& path, const std::string& bytes, bool sync)
{
    const std::string target = WCS2FSPath(path);
    // The temporary lies in the target's folder, because rename replaces a file in one step only
    // within one file system. Its name is fixed, so two saves of the same path must not overlap.
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the rest is offered again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    // With sync, the data reaches the disk before the rename, so a crash cannot leave the new name
    // on incomplete contents.
    const bool written = done == bytes.size() && (!sync || ::fsync(fd) == 0);
    // close stands first so that the descriptor is released even after a failed write. On any
    // failure the old target remains and the temporary is removed.
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The folder is not synced: should the rename itself be lost, the old
    // file is there, whole, which is all a reader needs.
    return true;
}
