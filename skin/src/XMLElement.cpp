/*
 * Turns the bytes of an XML file into a tree of CXMLElement and answers lookups on that tree.
 * FromFile loads the file and hands it to FromBytes, which picks a decoder by the byte order mark
 * and gives the text to a CXMLReader. The reader moves one position forward through the text and
 * fills in names, attributes, values and children as it recurses. It fails as a whole: the caller
 * gets either a full tree or null with an error text. Element names keep their case while
 * attribute names are stored in lower case, so lookups fold names with XmlLower.
 */
#include "skin/XMLElement.h"

#include <cwctype>
#include <fstream>

#include "ui/Gdi.h"

// Folds one unit at a time, so the result is as long as the input; Normalise relies on that when
// it compares a slice cut to an entity's length. towlower follows the current C locale.
std::wstring XmlLower(std::wstring_view text)
{
    std::wstring out(text);
    for (auto& ch : out)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return out;
}

namespace {

bool IsBlank(wchar_t ch) { return ch == L' ' || ch == L'\t' || ch == L'\r' || ch == L'\n'; }

bool IsNameChar(wchar_t ch)
{
    return std::iswalnum(static_cast<wint_t>(ch)) || ch == L'-' || ch == L':' || ch == L'_';
}

void AppendCodePoint(std::wstring& out, std::uint32_t cp)
{
    // Surrogate values and numbers past 0x10FFFF are not characters. A lone UTF-16 surrogate or a
    // character reference to 55296 (0xD800) ends up here and becomes U+FFFD.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    out.push_back(static_cast<wchar_t>(cp));
}

std::wstring DecodeUtf8(std::string_view in)
{
    std::wstring out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        int extra;
        std::uint32_t cp;
        if (c < 0x80) {
            out.push_back(static_cast<wchar_t>(c));
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            // The lead byte gives the number of bytes to follow and the top bits. For E2 82 AC, cp
            // starts at 0x02, then becomes 0x82 and at last 0x20AC, the euro sign.
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        if (i + static_cast<size_t>(extra) >= in.size()) {  // cut off at the end
            out.push_back(L'\uFFFD');
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char cc = static_cast<unsigned char>(in[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(L'\uFFFD');
            // Passes over the lead byte only, so the byte that broke the sequence is decoded in
            // its own right: C3 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::wstring DecodeUtf16(std::string_view in, bool bigEndian)
{
    std::wstring out;
    out.reserve(in.size() / 2);
    auto unit = [&](size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(in[i]);
        const auto b = static_cast<unsigned char>(in[i + 1]);
        return bigEndian ? (static_cast<std::uint32_t>(a) << 8 | b) : (static_cast<std::uint32_t>(b) << 8 | a);
    };
    // An odd byte at the end has no partner and is left out.
    for (size_t i = 0; i + 1 < in.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < in.size()) {
            const std::uint32_t lo = unit(i + 2);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The step of 2 below comes on
                // top of the loop's own, to pass both units.
                AppendCodePoint(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendCodePoint(out, u);
    }
    return out;
}

}  // namespace

// Recursive-descent reader over the decoded text. Every failure records what
// was being read and where, and unwinds with a null result.
class CXMLReader {
public:
    explicit CXMLReader(std::wstring text) : m_text(std::move(text)) {}

    std::unique_ptr<CXMLElement> ReadDocument()
    {
        if (!ReadProlog())
            return nullptr;
        auto root = std::make_unique<CXMLElement>();
        if (!ReadElement(*root, 0))
            return nullptr;
        return root;  // anything after the root is ignored
    }

    const std::wstring& Error() const { return m_error; }

private:
    // compare cuts the length at the end of the text, so a short remainder just does not match.
    // m_pos must not be past the end, or compare throws.
    bool StartsWith(std::wstring_view s) const { return m_text.compare(m_pos, s.size(), s) == 0; }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(m_text[m_pos]))
            ++m_pos;
    }

    bool Fail(const std::wstring& what)
    {
        if (m_error.empty()) {
            size_t line = 1;
            for (size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
                if (m_text[i] == L'\n')
                    ++line;
            }
            m_error = what + L" at line " + std::to_wstring(line);
            if (!m_context.empty())
                m_error += L" in element <" + m_context + L">";
        }
        return false;
    }

    bool SkipPast(std::wstring_view end, const wchar_t* what)
    {
        // On failure m_pos stays put, so the error gives the line where the comment or declaration
        // opened, not the end of the text.
        const size_t at = m_text.find(end, m_pos);
        if (at == std::wstring::npos)
            return Fail(std::wstring(L"unterminated ") + what);
        m_pos = at + end.size();
        return true;
    }

    bool ReadProlog()
    {
        SkipBlanks();
        if (StartsWith(L"<?xml version=\"")) {
            if (!SkipPast(L"?>", L"declaration"))
                return false;
        }
        bool doctype = false;
        for (;;) {
            SkipBlanks();
            if (StartsWith(L"<!--")) {
                // Steps over the opening first, so that its two dashes cannot also serve as the
                // start of the closing mark.
                m_pos += 4;
                if (!SkipPast(L"-->", L"comment"))
                    return false;
            } else if (!doctype && StartsWith(L"<!DOCTYPE")) {
                // Accepted once. A second one ends the loop and then fails in ReadElement, as '!'
                // cannot begin a name.
                doctype = true;
                if (!SkipPast(L">", L"DOCTYPE"))
                    return false;
            } else {
                break;
            }
        }
        // ReadElement steps over the '<' without looking at it, so this test has to vouch for it
        // at the root.
        if (AtEnd() || m_text[m_pos] != L'<')
            return Fail(L"no root element");
        return true;
    }

    bool ReadName(std::wstring& name)
    {
        const size_t start = m_pos;
        while (!AtEnd() && IsNameChar(m_text[m_pos]))
            ++m_pos;
        name.assign(m_text, start, m_pos - start);
        return !name.empty();
    }

    // Blank runs become one space (a run at the start is dropped), then the
    // entities are replaced.
    bool Normalise(std::wstring_view raw, std::wstring& out)
    {
        // The passes cannot be swapped: a blank written as a character reference appears only in
        // the second one and so is kept. Two blanks, 'a', a tab, a blank, 'b' and a blank come out
        // as "a b " with one blank left at the end.
        std::wstring blanks;
        blanks.reserve(raw.size());
        bool inRun = false;
        for (wchar_t ch : raw) {
            if (IsBlank(ch)) {
                if (!inRun && !blanks.empty())
                    blanks.push_back(L' ');
                inRun = true;
            } else {
                blanks.push_back(ch);
                inRun = false;
            }
        }
        out.clear();
        out.reserve(blanks.size());
        static const struct { const wchar_t* name; wchar_t ch; } kEntities[] = {
            {L"&amp;", L'&'}, {L"&lt;", L'<'}, {L"&gt;", L'>'}, {L"&quot;", L'"'}, {L"&apos;", L'\''}, {L"&nbsp;", L' '},
        };
        for (size_t i = 0; i < blanks.size(); ++i) {
            const wchar_t ch = blanks[i];
            if (ch != L'&') {
                out.push_back(ch);
                continue;
            }
            if (i + 1 == blanks.size())
                break;  // a trailing '&' is dropped
            if (blanks[i + 1] == L'#') {
                size_t j = i + 2;
                // Only decimal references are read; the hexadecimal form has an 'x' here and fails
                // the whole document.
                if (j >= blanks.size() || !std::iswdigit(static_cast<wint_t>(blanks[j])))
                    return Fail(L"bad character reference");
                std::uint32_t cp = 0;
                bool tooBig = false;
                while (j < blanks.size() && blanks[j] >= L'0' && blanks[j] <= L'9') {
                    cp = cp * 10 + static_cast<std::uint32_t>(blanks[j] - L'0');
                    // Pinned just past the limit, cp cannot overflow however many digits follow,
                    // and the loop still finds their end.
                    if (cp > 0x10FFFF)
                        tooBig = true, cp = 0x110000;
                    ++j;
                }
                if (j < blanks.size() && blanks[j] == L';' && !tooBig && cp != 0) {
                    AppendCodePoint(out, cp);
                    i = j;
                } else {
                    out.push_back(ch);  // not a reference: kept as written
                }
                continue;
            }
            bool matched = false;
            for (const auto& e : kEntities) {
                const std::wstring_view name(e.name);
                if (blanks.size() - i >= name.size() && XmlLower(std::wstring_view(blanks).substr(i, name.size())) == name) {
                    out.push_back(e.ch);
                    // Leaves i on the ';' for the loop's own step. The replacement is not scanned
                    // again, so an ampersand produced here cannot start another entity.
                    i += name.size() - 1;
                    matched = true;
                    break;
                }
            }
            // An unknown entity is no error: the '&' is kept and the rest follows as plain text.
            if (!matched)
                out.push_back(ch);
        }
        return true;
    }

    bool ReadAttributes(CXMLElement& el, bool& selfClosed)
    {
        for (;;) {
            const size_t before = m_pos;
            SkipBlanks();
            if (AtEnd())
                return Fail(L"unterminated tag");
            if (StartsWith(L"/>")) {
                m_pos += 2;
                selfClosed = true;
                return true;
            }
            if (m_text[m_pos] == L'>') {
                ++m_pos;
                selfClosed = false;
                return true;
            }
            // No blank was skipped, as at the b in a="1"b="2". The closing marks are tested
            // earlier because they need no blank before them.
            if (m_pos == before)
                return Fail(L"attributes must be separated by blanks");
            std::wstring name;
            if (!ReadName(name))
                return Fail(L"bad attribute name");
            SkipBlanks();
            if (AtEnd() || m_text[m_pos] != L'=')
                return Fail(L"attribute \"" + name + L"\" without value");
            ++m_pos;
            SkipBlanks();
            if (AtEnd() || (m_text[m_pos] != L'"' && m_text[m_pos] != L'\''))
                return Fail(L"attribute \"" + name + L"\" value not quoted");
            const wchar_t quote = m_text[m_pos++];
            // The value ends at the same kind of quote that opened it, so the other kind, a '<' or
            // a line break may stand inside.
            const size_t end = m_text.find(quote, m_pos);
            if (end == std::wstring::npos)
                return Fail(L"unterminated quote");
            std::wstring value;
            if (!Normalise(std::wstring_view(m_text).substr(m_pos, end - m_pos), value))
                return false;
            m_pos = end + 1;
            // The lower-case key is what the lookups count on. A name given twice, in whatever
            // case, keeps the last value.
            el.m_attributes[XmlLower(name)] = std::move(value);
        }
    }

    void AppendText(CXMLElement& el, const std::wstring& piece)
    {
        if (piece.empty())
            return;
        // Text split by a child, a comment or a CDATA section is joined with one blank: "a", a
        // child and "b" give "a b".
        if (!el.m_value.empty() && el.m_value.back() != L' ')
            el.m_value.push_back(L' ');
        el.m_value += piece;
    }

    bool ReadElement(CXMLElement& el, int depth)
    {
        // The root is at depth 0, so kMaxDepth + 1 levels pass. The limit bounds the stack that
        // the recursion uses.
        if (depth > CXMLElement::kMaxDepth)
            return Fail(L"elements nested too deeply");
        ++m_pos;  // '<'
        if (!ReadName(el.m_name))
            return Fail(L"bad element name");
        // Put back once this element closes, so that later errors name the parent again.
        const std::wstring outer = m_context;
        m_context = el.m_name;
        bool selfClosed = false;
        if (!ReadAttributes(el, selfClosed))
            return false;
        if (!selfClosed) {
            for (;;) {
                if (AtEnd())
                    return Fail(L"missing end tag");
                // The longer openings are tested before the bare '<', which would take them for a
                // child and fail on its name.
                if (StartsWith(L"</")) {
                    m_pos += 2;
                    std::wstring name;
                    ReadName(name);
                    SkipBlanks();
                    // The end tag has to repeat the name in the same case, although lookups ignore
                    // case. An empty name fails here too, because el.m_name is never empty.
                    if (name != el.m_name || AtEnd() || m_text[m_pos] != L'>')
                        return Fail(L"wrong end tag </" + name + L">");
                    ++m_pos;
                    break;
                }
                if (StartsWith(L"<!--")) {
                    m_pos += 4;
                    if (!SkipPast(L"-->", L"comment"))
                        return false;
                    continue;
                }
                if (StartsWith(L"<![CDATA[")) {
                    m_pos += 9;
                    const size_t end = m_text.find(L"]]>", m_pos);
                    if (end == std::wstring::npos)
                        return Fail(L"unterminated CDATA");
                    // CDATA text does not go through Normalise, so its blanks and ampersands stay
                    // as written.
                    AppendText(el, m_text.substr(m_pos, end - m_pos));
                    m_pos = end + 3;
                    continue;
                }
                if (m_text[m_pos] == L'<') {
                    auto child = std::make_unique<CXMLElement>();
                    if (!ReadElement(*child, depth + 1))
                        return false;
                    el.m_children.push_back(std::move(child));
                    continue;
                }
                // The character at m_pos is not '<', so end lies past it and the loop moves on.
                // Entities are replaced only after this search, so an escaped '<' stays text.
                size_t end = m_text.find(L'<', m_pos);
                if (end == std::wstring::npos)
                    end = m_text.size();
                std::wstring piece;
                if (!Normalise(std::wstring_view(m_text).substr(m_pos, end - m_pos), piece))
                    return false;
                m_pos = end;
                // Indentation between tags has become an empty piece by now and leaves the value
                // as it was.
                AppendText(el, piece);
            }
        }
        m_context = outer;
        return true;
    }

    std::wstring m_text;
    size_t m_pos = 0;
    std::wstring m_error;
    std::wstring m_context;
};

std::unique_ptr<CXMLElement> CXMLElement::FromBytes(std::string_view bytes, std::wstring* error)
{
    if (bytes.size() > kMaxFileSize) {
        if (error)
            *error = L"file longer than 4 MiB";
        return nullptr;
    }
    std::wstring text;
    // The mark is cut off because it is not a blank and would keep ReadProlog from finding the
    // '<'. Bytes without a mark are read as UTF-8.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        text = DecodeUtf16(bytes.substr(2), false);
    else if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        text = DecodeUtf16(bytes.substr(2), true);
    else if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        text = DecodeUtf8(bytes.substr(3));
    else
        text = DecodeUtf8(bytes);
    CXMLReader reader(std::move(text));
    auto root = reader.ReadDocument();
    // Written on failure only; after a success the caller's string is unchanged.
    if (!root && error)
        *error = reader.Error();
    return root;
}

std::unique_ptr<CXMLElement> CXMLElement::FromFile(const std::wstring& path, std::wstring* error)
{
    const std::string file = wxString(NativePath(path)).utf8_string();
    // Binary mode keeps the bytes as they are, so the size from tellg agrees with what read
    // delivers.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = L"cannot open the file";
        return nullptr;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) {
        if (error)
            *error = L"file longer than 4 MiB";
        return nullptr;
    }
    in.seekg(0);
    std::string bytes(static_cast<size_t>(size), '\0');
    // An empty file skips the read and goes on to FromBytes, where the reader reports "no root
    // element".
    if (size > 0 && !in.read(bytes.data(), size)) {
        if (error)
            *error = L"cannot read the file";
        return nullptr;
    }
    return FromBytes(bytes, error);
}

bool CXMLElement::IsNamed(std::wstring_view name) const { return XmlLower(m_name) == XmlLower(name); }

// The child stays owned by this element, so the pointer is good only while the tree lives.
const CXMLElement* CXMLElement::GetElement(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

// Looks at direct children only and gives the first match in file order.
const CXMLElement* CXMLElement::GetElementByName(std::wstring_view name) const
{
    for (const auto& c : m_children) {
        if (c->IsNamed(name))
            return c.get();
    }
    return nullptr;
}

bool CXMLElement::HasAttribute(std::wstring_view name) const { return m_attributes.count(XmlLower(name)) != 0; }

// An attribute that is present but empty gives an empty string, not the fallback.
std::wstring CXMLElement::GetAttributeValue(std::wstring_view name, const std::wstring& fallback) const
{
    auto it = m_attributes.find(XmlLower(name));
    return it == m_attributes.end() ? fallback : it->second;
}
