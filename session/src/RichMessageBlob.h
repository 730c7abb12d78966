#pragma once
// The rich message: a chat line that holds pictures, which travels to the
// peer as a data transfer rather than as a "MESSAGE". Its bytes, in order:
// face (string, UTF-8), size, colour, flags (u32 big-endian each), text
// (string, UTF-8, each picture standing as "/:<bo>" at its place), a u8
// count and that many strings, each one chat picture's text (ChatPicture.h)
// in text order. Strings are the base library's: u32 big-endian length
// counting a closing NUL, the bytes, the NUL.
//
// Blobs come from peers. The reader keeps what it can: pictures whose
// string runs past the end, or that the count promises beyond the strings
// there are, are left out; a blob whose head (face to text) does not read
// gives nothing.
//
// No window, no state; any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct tagRichMessage {
    std::string face;  // UTF-8
    std::uint32_t size = 0;
    std::uint32_t colour = 0;
    std::uint32_t flags = 0;
    std::string text;  // UTF-8
    std::vector<std::string> pictures;
};

// The blob; at most 255 pictures are written (the count is one byte), the
// rest are left out.
std::vector<std::uint8_t> WriteRichMessage(const tagRichMessage& message);
// False, with one trace line and message emptied, when the head does not
// read.
bool ReadRichMessage(const std::uint8_t* data, std::size_t length, tagRichMessage& message);
