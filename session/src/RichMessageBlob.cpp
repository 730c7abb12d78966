/*
 * Packs a rich message into bytes and reads it back from bytes that may be cut or malformed. The
 * writer streams the fields in a fixed order and the reader takes them in the same order, checking
 * the length before each string and before the three numbers. A bad head fails the whole read,
 * while a bad picture only ends the list.
 */
#include "RichMessageBlob.h"

#include <algorithm>

#include "base/DataPacket.h"
#include "trace/TraceStream.h"

namespace {

constexpr std::size_t kMaxPictures = 255;

// One string at the cursor, checked before it is read: the base reader
// turns a malformed string into "", which would hide a cut blob.
bool ReadCheckedString(CDataInPacket& in, std::string& out)
{
    int left = 0;
    const unsigned char* p = in.ReadData(left);
    if (!p || left < 4)
        return false;
    // The length is peeked without moving the cursor. For "hi" the bytes are 0 0 0 3, h, i, 0:
    // counted is 3, so at least 7 bytes must be left and p[6] must be 0.
    const std::uint32_t counted =
        (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    // Comparing with left - 4 avoids the overflow that counted + 4 could have; left is at least 4
    // here.
    if (counted == 0 || counted > static_cast<std::uint32_t>(left - 4) || p[4 + counted - 1] != 0)
        return false;
    in >> out;
    return true;
}

}  // namespace

std::vector<std::uint8_t> WriteRichMessage(const tagRichMessage& message)
{
    CDataOutPacket out(true, 1024);
    out << message.face << message.size << message.colour << message.flags << message.text;
    const std::size_t count = std::min(message.pictures.size(), kMaxPictures);
    out << static_cast<unsigned char>(count);
    for (std::size_t i = 0; i < count; ++i)
        out << message.pictures[i];
    const unsigned char* data = out.GetData();
    return std::vector<std::uint8_t>(data, data + out.GetLength());
}

bool ReadRichMessage(const std::uint8_t* data, std::size_t length, tagRichMessage& message)
{
    message = tagRichMessage{};
    if (!data || length == 0 || length > 0x7FFFFFFF) {
        KV_TRACE(1, "rich message: empty or oversized blob (%zu bytes)\n", length);
        return false;
    }
    CDataInPacket in(data, static_cast<int>(length));
    tagRichMessage m;
    int left = 0;
    bool ok = ReadCheckedString(in, m.face);
    if (ok) {
        in.ReadData(left);
        // Size, colour and flags take four bytes each.
        ok = left >= 12;
    }
    if (ok) {
        in >> m.size >> m.colour >> m.flags;
        ok = ReadCheckedString(in, m.text);
    }
    if (!ok) {
        KV_TRACE(1, "rich message: the head of a %zu-byte blob does not read\n", length);
        return false;
    }
    unsigned char count = 0;
    in >> count;
    for (unsigned i = 0; i < count; ++i) {
        std::string picture;
        if (!ReadCheckedString(in, picture)) {
            KV_TRACE(1, "rich message: %u of %u pictures read\n", i, static_cast<unsigned>(count));
            // What follows a bad string cannot be located, so reading stops; the pictures already
            // read are kept and the result is still true.
            break;
        }
        m.pictures.push_back(std::move(picture));
    }
    // Filled in a local until now, so a failed head leaves the caller's message empty.
    message = std::move(m);
    return true;
}
