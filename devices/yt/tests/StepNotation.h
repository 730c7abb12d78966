/*
 * Translates between the one-line text of a protocol table and a list of steps, in both
 * directions, so that a test can write its expectation as text and read a mismatch as text. Two
 * further helpers reduce a list to its bytes or to its total pause. The way back is a normal form:
 * bytes come out as hexadecimal even if they were written as quoted text, and open and close are
 * spelled out.
 */
#pragma once
// The notation of the protocol tables: a command's steps as one line of
// text, the way the decoder manuals list them.
//   [80 01 0A 01]      one write; hexadecimal bytes, 'text' for ASCII runs
//   9600/8M1           set the line (rate, data bits, parity, stop bits)
//   p50                a pause of 50 ms
//   open, close        the port; a line without them gets both around it
//   -                  nothing: the port is not touched
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "YTProtocol.h"

namespace yttest {

// For "9600/8M1" the slash is at 4 and the size is 8, so the text passes: rate 9600, mark parity,
// 1 stop bit. The 8 is only checked, not stored.
inline kvserial::CLineMode ParseLine(const std::string& token)
{
    const auto slash = token.find('/');
    // Exactly three characters must follow the slash; this is what makes the indexes up to slash +
    // 3 valid below.
    if (slash == std::string::npos || token.size() != slash + 4 || token[slash + 1] != '8')
        throw std::invalid_argument("bad line mode " + token);
    kvserial::CLineMode m;
    m.baud = std::stoi(token.substr(0, slash));
    switch (token[slash + 2]) {
    case 'N': m.parity = kvserial::Parity::None; break;
    case 'O': m.parity = kvserial::Parity::Odd; break;
    case 'E': m.parity = kvserial::Parity::Even; break;
    case 'M': m.parity = kvserial::Parity::Mark; break;
    case 'S': m.parity = kvserial::Parity::Space; break;
    default: throw std::invalid_argument("bad parity " + token);
    }
    m.stopBits = token[slash + 3] - '0';
    return m;
}

// An empty text is not the same as "-": it gives open and close with nothing between them, while
// "-" gives no steps. Malformed tokens throw.
inline std::vector<CYTStep> ParseSteps(const std::string& text)
{
    std::vector<CYTStep> steps;
    if (text == "-")
        return steps;
    bool explicitOpen = false;
    std::size_t i = 0;
    while (i < text.size()) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        CYTStep step;
        if (text[i] == '[') {
            step.kind = CYTStep::Kind::Write;
            ++i;
            while (i < text.size() && text[i] != ']') {
                if (std::isspace(static_cast<unsigned char>(text[i]))) {
                    ++i;
                } else if (text[i] == '\'') {
                    // Everything up to the closing quote is taken as it stands, so spaces and a
                    // ']' inside quotes are data.
                    const std::size_t end = text.find('\'', i + 1);
                    if (end == std::string::npos)
                        throw std::invalid_argument("open quote in " + text);
                    for (std::size_t k = i + 1; k < end; ++k)
                        step.bytes.push_back(static_cast<std::uint8_t>(text[k]));
                    i = end + 1;
                } else {
                    // A byte takes two characters: "0A" gives 10. stoul throws when they do not
                    // begin with a hexadecimal number.
                    step.bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
                    i += 2;
                }
            }
            ++i;
        } else {
            // A bracket ends a word as a space does, so "p50[80]" is a pause followed by a write.
            const std::size_t end = text.find_first_of(" [", i);
            const std::string token = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? text.size() : end;
            if (token == "open") {
                step.kind = CYTStep::Kind::Open;
                explicitOpen = true;
            } else if (token == "close") {
                step.kind = CYTStep::Kind::Close;
            } else if (token[0] == 'p') {
                step.kind = CYTStep::Kind::Pause;
                step.ms = static_cast<std::uint32_t>(std::stoul(token.substr(1)));
            } else {
                step.kind = CYTStep::Kind::SetLine;
                step.line = ParseLine(token);
            }
        }
        steps.push_back(std::move(step));
    }
    // A text that says "open" itself is left as it is, which lets it put a pause before the open
    // or after the close. A "close" alone does not count.
    if (!explicitOpen) {
        CYTStep open, close;
        open.kind = CYTStep::Kind::Open;
        close.kind = CYTStep::Kind::Close;
        steps.insert(steps.begin(), open);
        steps.push_back(close);
    }
    return steps;
}

inline std::string FormatSteps(const std::vector<CYTStep>& steps)
{
    if (steps.empty())
        return "-";
    std::ostringstream out;
    for (const CYTStep& s : steps) {
        switch (s.kind) {
        case CYTStep::Kind::Open: out << "open "; break;
        case CYTStep::Kind::Close: out << "close "; break;
        case CYTStep::Kind::Pause: out << "p" << s.ms << " "; break;
        case CYTStep::Kind::SetLine: {
            // The first space of the name becomes the slash, so "9600 8M1" reads "9600/8M1", the
            // form ParseLine takes.
            const std::string name = kvserial::LineModeName(s.line);
            out << name.substr(0, name.find(' ')) << "/" << name.substr(name.find(' ') + 1) << " ";
            break;
        }
        case CYTStep::Kind::Write: {
            out << "[";
            for (std::size_t k = 0; k < s.bytes.size(); ++k) {
                char hex[4];
                std::snprintf(hex, sizeof(hex), "%02X", s.bytes[k]);
                out << (k ? " " : "") << hex;
            }
            out << "] ";
            break;
        }
        }
    }
    std::string text = out.str();
    // Each step wrote a space after itself. The list is not empty here, so there is one to remove.
    text.pop_back();
    return text;
}

// Every byte the steps write, in order.
inline std::vector<std::uint8_t> WrittenBytes(const std::vector<CYTStep>& steps)
{
    // The borders between writes are lost: [80 01] [0A] and [80 01 0A] give the same result.
    std::vector<std::uint8_t> out;
    for (const CYTStep& s : steps) {
        if (s.kind == CYTStep::Kind::Write)
            out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    }
    return out;
}

// "p50 [80] p100" gives 150; the time the writes themselves would take is not counted.
inline std::uint32_t PausedMs(const std::vector<CYTStep>& steps)
{
    std::uint32_t ms = 0;
    for (const CYTStep& s : steps) {
        if (s.kind == CYTStep::Kind::Pause)
            ms += s.ms;
    }
    return ms;
}

}  // namespace yttest
