#pragma once
// The board's command encoder: every change the members share leaves as one
// block, u32 command, the 8-byte head (object id, page word), the payload,
// all little-endian. Engine thread; SendData hands each block on at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "whiteboard/WBTypes.h"

class CShapeObj;
class CTextObj;
class CWBBitmap;

class KVWB_API CWBDataTransCenter {
public:
    CWBDataTransCenter() = default;
    virtual ~CWBDataTransCenter() = default;
    CWBDataTransCenter(const CWBDataTransCenter&) = delete;
    CWBDataTransCenter& operator=(const CWBDataTransCenter&) = delete;

    virtual void SendData(const std::uint8_t* data, std::size_t length) = 0;
    virtual void SendCommandWithHead(std::uint32_t command, const WB_COMMAND_HEAD& head, const std::uint8_t* payload,
                                     std::size_t length);
    // bytes: the head and payload.
    virtual void SendCommand(std::uint32_t command, const std::uint8_t* bytes, std::size_t length);
    virtual void NotifyObjectAdded(CShapeObj& shape, std::uint32_t page);
    virtual void SendObject(CShapeObj& shape, std::uint32_t page);
    virtual void RequestObject(std::uint32_t id, std::uint32_t page);
    // ids: packed u32, byteLength bytes.
    virtual void SendDeleteObjects(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength);
    virtual void SendClearPage(std::uint32_t page);
    virtual void SendObjectRect(std::uint32_t id, std::uint32_t page, int left, int top, int right, int bottom);
    virtual void SendMoveObjects(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength, int dx, int dy);
    virtual void SendObjectsColor(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength, WBColor color);
    virtual void SendObjectsFont(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength,
                                 const WBLogFont& font);
    virtual void SendObjectsPenWidth(std::uint32_t page, const std::uint8_t* ids, std::size_t byteLength, int width);
    // The text is measured anew before it goes out, and its rectangle follows
    // it, so the store, which cannot measure, keeps the rectangle the members
    // measure.
    virtual void SendObjectText(std::uint32_t page, CTextObj& shape);
    // The rectangle of a text measured anew (after a new text or font).
    void SendMeasuredRect(std::uint32_t page, const CTextObj& shape);
    virtual void SendPointer(std::uint8_t op, int a, int b);
    virtual void SendScroll(int bar, int position);
    virtual void SendPage(std::uint8_t op, int index);
    // Nothing when the file cannot be read whole or is empty.
    virtual void SendBoardFile(const std::wstring& path);
    // A picture as command 16, none as command 17 with the colour.
    virtual void SendBackgroundPicture(const CWBBitmap* bitmap, WBColor color);
    virtual void SendLockCommand(bool locked);
    virtual void SendDocObjectAdded(std::uint32_t id);
    virtual void SendDocObject(std::uint32_t id, const std::uint8_t* bytes, std::size_t length);
    virtual void RequestDocObject(std::uint32_t id);

    // The u32 values of a list, packed.
    static std::vector<std::uint8_t> PackIds(const std::vector<std::uint32_t>& ids);
};
