/*
 * Builds the blocks that carry board changes out. Each sender packs its fields into a payload,
 * SendCommandWithHead puts the object id and page before it, SendCommand puts the command number
 * before that, and SendData takes the finished block. On the wire this is u32 command, u32 id, u32
 * page, then the payload. Senders that concern no single object pass id 0, and those without a
 * page pass page 0.
 */
#include "whiteboard/WBDataTransCenter.h"

#include <fstream>

#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"
#include "base/TextConv.h"

namespace {
constexpr std::size_t kMaxBoardFile = kWBMaxBoardFile;
}

// The head is written as two u32 values, not copied as a struct, so padding and byte order cannot
// creep in. Without a payload the block is 12 bytes long: 4 for the command and 8 for the head.
void CWBDataTransCenter::SendCommandWithHead(std::uint32_t command, const WB_COMMAND_HEAD& head,
                                             const std::uint8_t* payload, std::size_t length)
{
    CWBWriter w;
    w.U32(head.id);
    w.U32(head.page);
    if (payload && length)
        w.Bytes(payload, length);
    SendCommand(command, w.Data().data(), w.Size());
}

void CWBDataTransCenter::SendCommand(std::uint32_t command, const std::uint8_t* bytes, std::size_t length)
{
    CWBWriter w;
    w.U32(command);
    if (bytes && length)
        w.Bytes(bytes, length);
    // The block lives in a local writer, so the pointer is good only until SendData returns.
    SendData(w.Data().data(), w.Size());
}

// Announces the shape by id and page alone; its record travels with SendObject.
void CWBDataTransCenter::NotifyObjectAdded(CShapeObj& shape, std::uint32_t page)
{
    SendCommandWithHead(kWBObjectAdded, {shape.id, page}, nullptr, 0);
}

// Sends the full record. When the shape cannot be serialized, nothing goes out.
void CWBDataTransCenter::SendObject(CShapeObj& shape, std::uint32_t page)
{
    std::vector<std::uint8_t> record;
    if (shape.Serialize(record))
        SendCommandWithHead(kWBObject, {shape.id, page}, record.data(), record.size());
}

void CWBDataTransCenter::RequestObject(std::uint32_t id, std::uint32_t page)
{
    SendCommandWithHead(kWBRequestObject, {id, page}, nullptr, 0);
}

// The ids come as bytes in the form PackIds makes, and the length counts bytes, not ids: three ids
// are 12.
void CWBDataTransCenter::SendDeleteObjects(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength)
{
    SendCommandWithHead(kWBDeleteObjects, {0, page}, ids, byteLength);
}

void CWBDataTransCenter::SendClearPage(std::uint32_t page)
{
    SendCommandWithHead(kWBClearPage, {0, page}, nullptr, 0);
}

void CWBDataTransCenter::SendObjectRect(std::uint32_t id, std::uint32_t page, int left, int top, int right, int bottom)
{
    CWBWriter w;
    w.Rect({left, top, right, bottom});
    SendCommandWithHead(kWBObjectRect, {id, page}, w.Data().data(), w.Size());
}

void CWBDataTransCenter::SendMoveObjects(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength, int dx,
                                         int dy)
{
    // The offsets stand before the ids because their size is fixed; the rest of the payload is
    // then the id list. Moving two shapes takes 8 + 8 = 16 bytes.
    CWBWriter w;
    w.I32(dx);
    w.I32(dy);
    w.Bytes(ids, byteLength);
    SendCommandWithHead(kWBMoveObjects, {0, page}, w.Data().data(), w.Size());
}

namespace {
// One u32 value, then the ids: the payload of colour and pen width.
std::vector<std::uint8_t> ValueAndIds(std::uint32_t value, const std::uint8_t* ids, std::size_t byteLength)
{
    CWBWriter w;
    w.U32(value);
    w.Bytes(ids, byteLength);
    return std::move(w.Data());
}
}  // namespace

void CWBDataTransCenter::SendObjectsColor(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength,
                                          WBColor color)
{
    const std::vector<std::uint8_t> payload = ValueAndIds(color, ids, byteLength);
    SendCommandWithHead(kWBObjectsColor, {0, page}, payload.data(), payload.size());
}

void CWBDataTransCenter::SendObjectsFont(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength,
                                         const WBLogFont& font)
{
    CWBWriter w;
    // The font also has a fixed size, so the ids need no count before them.
    w.Font(font);
    w.Bytes(ids, byteLength);
    SendCommandWithHead(kWBObjectsFont, {0, page}, w.Data().data(), w.Size());
}

void CWBDataTransCenter::SendObjectsPenWidth(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength,
                                             int width)
{
    // The cast keeps the bits of the width, so reading the field as a signed value gives the same
    // number back.
    const std::vector<std::uint8_t> payload = ValueAndIds(static_cast<std::uint32_t>(width), ids, byteLength);
    SendCommandWithHead(kWBObjectsPenWidth, {0, page}, payload.data(), payload.size());
}

// Sends the text and then, as a second command, the rectangle. Measure has to run first because
// SendMeasuredRect reads the rectangle from the shape.
void CWBDataTransCenter::SendObjectText(std::uint32_t page, CTextObj& shape)
{
    shape.Measure();
    const std::string ansi = PW2A(shape.text);
    // The text is converted to a byte string and sent without length or terminator; the end of the
    // block ends it.
    SendCommandWithHead(kWBObjectText, {shape.id, page}, reinterpret_cast<const std::uint8_t*>(ansi.data()),
                        ansi.size());
    SendMeasuredRect(page, shape);
}

void CWBDataTransCenter::SendMeasuredRect(std::uint32_t page, const CTextObj& shape)
{
    SendObjectRect(shape.id, page, shape.rect.left, shape.rect.top, shape.rect.right, shape.rect.bottom);
}

// The payload is 9 bytes: the operation, then both values as signed 32-bit numbers.
void CWBDataTransCenter::SendPointer(std::uint8_t op, int a, int b)
{
    CWBWriter w;
    w.U8(op);
    w.I32(a);
    w.I32(b);
    SendCommandWithHead(kWBPointer, {0, 0}, w.Data().data(), w.Size());
}

void CWBDataTransCenter::SendScroll(int bar, int position)
{
    CWBWriter w;
    w.I32(bar);
    w.I32(position);
    SendCommandWithHead(kWBScroll, {0, 0}, w.Data().data(), w.Size());
}

// The payload is the operation byte and the index. OpenSharedBoardFile uses operation 1 with the
// last index, then operation 2 with 0, so that trailing pages without shapes exist at the peers.
void CWBDataTransCenter::SendPage(std::uint8_t op, int index)
{
    CWBWriter w;
    w.U8(op);
    w.I32(index);
    SendCommandWithHead(kWBPage, {0, 0}, w.Data().data(), w.Size());
}

// Sends the file's bytes unchanged as one block. A file that cannot be opened or read, is empty or
// exceeds kMaxBoardFile is skipped without a word to the caller.
void CWBDataTransCenter::SendBoardFile(const std::wstring& path)
{
    std::ifstream in(WCS2FSPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return;
    // The file was opened at its end, so the position is its size; the seek below goes back to the
    // start for reading.
    const std::streamoff n = in.tellg();
    if (n <= 0 || static_cast<std::uint64_t>(n) > kMaxBoardFile)
        return;
    std::vector<std::uint8_t> file(static_cast<std::size_t>(n));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(file.data()), n))
        return;
    SendCommandWithHead(kWBBoardFile, {0, kWBBoardPage}, file.data(), file.size());
}

// Sends either the picture or the colour, each under its own command; the colour is used when the
// bitmap is null or empty.
void CWBDataTransCenter::SendBackgroundPicture(const CWBBitmap* bitmap, WBColor color)
{
    CWBWriter w;
    if (bitmap && *bitmap) {
        const std::vector<std::uint8_t> image = BitmapToDib(*bitmap);
        std::vector<std::uint8_t> packed;
        // A picture that cannot be converted or packed sends nothing at all; it does not fall back
        // to the colour.
        if (image.empty() || !PackBytes(image.data(), image.size(), packed))
            return;
        // The size before packing goes first, since the packed bytes that follow do not show it by
        // their length.
        w.U32(static_cast<std::uint32_t>(image.size()));
        w.Bytes(packed.data(), packed.size());
        SendCommandWithHead(kWBBackgroundPicture, {0, 0}, w.Data().data(), w.Size());
        return;
    }
    w.U32(color);
    SendCommandWithHead(kWBBackgroundColor, {0, 0}, w.Data().data(), w.Size());
}

void CWBDataTransCenter::SendLockCommand(bool locked)
{
    const std::uint8_t b = locked ? 1 : 0;
    // The address of a local is enough here, as SendCommandWithHead copies the byte into its own
    // writer.
    SendCommandWithHead(kWBLock, {0, 0}, &b, 1);
}

void CWBDataTransCenter::SendDocObjectAdded(std::uint32_t id)
{
    SendCommandWithHead(kWBDocObjectAdded, {id, 0}, nullptr, 0);
}

// The object's bytes travel under kWBDocPage, whereas its announcement and the request for it use
// page 0.
void CWBDataTransCenter::SendDocObject(std::uint32_t id, const std::uint8_t* bytes, std::size_t length)
{
    SendCommandWithHead(kWBDocObject, {id, kWBDocPage}, bytes, length);
}

void CWBDataTransCenter::RequestDocObject(std::uint32_t id)
{
    SendCommandWithHead(kWBRequestDocObject, {id, 0}, nullptr, 0);
}

// Four bytes for each id, lowest byte first, in the order given; an empty list gives an empty
// vector.
std::vector<std::uint8_t> CWBDataTransCenter::PackIds(const std::vector<std::uint32_t>& ids)
{
    CWBWriter w;
    for (std::uint32_t id : ids)
        w.U32(id);
    // Data() returns a reference, so without the move the bytes would be copied.
    return std::move(w.Data());
}
