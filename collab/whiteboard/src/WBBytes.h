/*
 * Turns values into a growing byte vector and reads them back through a cursor. The two classes
 * mirror each other, so a record must be read with the same calls in the same order as it was
 * written. Failure in the reader is lasting: a caller may read several fields in a row and ask
 * Ok() once, but must do so before relying on the values.
 */
#pragma once
// Field-by-field little-endian writing and bounded reading of the board's
// records, streams, files and blocks. The reader never reads past its end:
// a short read sets the failure flag and yields zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "whiteboard/WBTypes.h"

class CWBWriter {
public:
    void U8(std::uint8_t v) { m_bytes.push_back(v); }
    void U32(std::uint32_t v)
    {
        // Lowest byte first, whatever the machine's own order: 0x11223344 is stored as 44 33 22
        // 11.
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    void Bytes(const void* data, std::size_t n)
    {
        const auto* p = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + n);
    }
    void Rect(const WBRect& r)
    {
        I32(r.left);
        I32(r.top);
        I32(r.right);
        I32(r.bottom);
    }
    void Font(const WBLogFont& f)
    {
        I32(f.height);
        I32(f.width);
        I32(f.escapement);
        I32(f.orientation);
        I32(f.weight);
        // The order of these eight bytes must stay in step with CWBReader::Font.
        for (std::uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision,
                               f.quality, f.pitchAndFamily})
            U8(b);
        // The whole face name array is written, also past its terminator, so a font takes the same
        // number of bytes whatever its name.
        for (char16_t c : f.faceName) {
            U8(static_cast<std::uint8_t>(c & 0xFF));
            U8(static_cast<std::uint8_t>(c >> 8));
        }
    }
    // Overwrites four bytes written earlier (a count known only at the end).
    void PatchU32(std::size_t at, std::uint32_t v)
    {
        // Writes in place and appends nothing, so the four bytes at this offset must exist
        // already.
        for (int i = 0; i < 4; ++i)
            m_bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    std::size_t Size() const { return m_bytes.size(); }
    // The reference is mutable so that a finished writer's bytes can be moved out, as PackIds
    // does.
    std::vector<std::uint8_t>& Data() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class CWBReader {
public:
    // Null data counts as size 0, so the first read of a value fails instead of touching the
    // pointer.
    CWBReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(data ? size : 0) {}

    bool Ok() const { return m_ok; }
    std::size_t Pos() const { return m_pos; }
    std::size_t Left() const { return m_size - m_pos; }
    const std::uint8_t* Here() const { return m_data + m_pos; }

    std::uint8_t U8()
    {
        if (!Need(1))
            return 0;
        return m_data[m_pos++];
    }
    std::uint32_t U32()
    {
        if (!Need(4))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(m_data[m_pos + i]) << (8 * i);
        m_pos += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    WBRect Rect()
    {
        WBRect r;
        r.left = I32();
        r.top = I32();
        r.right = I32();
        r.bottom = I32();
        return r;
    }
    WBLogFont Font()
    {
        WBLogFont f;
        // Checked for the whole font at once: a short buffer yields a default font, not a
        // half-filled one, and the cursor stays put.
        if (!Need(kLogFontSize))
            return f;
        f.height = I32();
        f.width = I32();
        f.escapement = I32();
        f.orientation = I32();
        f.weight = I32();
        for (std::uint8_t* b : {&f.italic, &f.underline, &f.strikeOut, &f.charSet, &f.outPrecision, &f.clipPrecision,
                                &f.quality, &f.pitchAndFamily})
            *b = U8();
        for (char16_t& c : f.faceName) {
            const std::uint8_t lo = U8();
            c = static_cast<char16_t>(lo | (U8() << 8));
        }
        return f;
    }
    // A pointer to the next n bytes, or null (and failure) when fewer remain.
    const std::uint8_t* Take(std::size_t n)
    {
        if (!Need(n))
            return nullptr;
        const std::uint8_t* p = m_data + m_pos;
        m_pos += n;
        return p;
    }

private:
    // Compares with what is left instead of adding to the position, so a huge length from the data
    // cannot wrap around. With size 10 and position 8, a request for 4 fails as 2 < 4, and every
    // later read fails too.
    bool Need(std::size_t n)
    {
        if (!m_ok || m_size - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }
    // Borrowed, not copied: the buffer must outlive the reader and the pointers that Take and Here
    // hand out.
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};
