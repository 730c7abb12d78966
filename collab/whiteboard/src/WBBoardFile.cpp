// The ".wtb" board file: "WTB1200", u32 page count, one page stream per
// page; the same image travels as a whole board (command 3 for page 8193,
// command 15). Also the clipboard record "ShapeObjFormatData".
#include <cairo.h>

#include <cstring>
#include <fstream>

#include "DocFolder.h"
#include "ShapeObj.h"
#include "WBBytes.h"
#include "base/TextConv.h"
#include "whiteboard/WBImpl.h"

namespace {
constexpr char kMagic[] = "WTB1200";
constexpr std::size_t kMagicSize = 7;
constexpr std::size_t kMaxBoardFile = kWBMaxBoardFile;

// What a board file holds past offset; empty when it cannot be read or
// passes the limit (tooLarge then).
std::vector<std::uint8_t> ReadBoardFile(const std::wstring& path, std::size_t offset, bool& tooLarge)
{
    tooLarge = false;
    std::ifstream in(WCS2FSPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return {};
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) < offset)
        return {};
    if (static_cast<std::uint64_t>(size) > kMaxBoardFile + offset) {
        tooLarge = true;
        return {};
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) - offset);
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return {};
    return bytes;
}

// True when every shape record of the board image travels in a block of
// its own under the cap (command, head, record head and body), read as
// LoadBoardBlob reads it.
bool RecordsFitBlocks(const std::vector<std::uint8_t>& bytes)
{
    CWBReader r(bytes.data(), bytes.size());
    r.Take(kMagicSize);
    const std::uint32_t pages = r.U32();
    for (std::uint32_t p = 0; p < pages && r.Ok(); ++p) {
        const std::uint32_t n = r.U32();
        for (std::uint32_t i = 0; i < n && r.Ok() && r.Left() >= 8; ++i) {
            const auto kind = static_cast<std::int32_t>(r.U32());
            const std::uint32_t length = r.U32();
            if (std::uint64_t{kWBBlockHeadSize} + 8 + length > kWBMaxBlock)
                return false;
            if (!r.Take(length))
                return true;
            if (kind == -1)
                break;
        }
    }
    return true;
}
}  // namespace

std::vector<std::uint8_t> CWBImpl::SaveBoardBytes()
{
    CWBWriter w;
    w.Bytes(kMagic, kMagicSize);
    w.U32(static_cast<std::uint32_t>(m_pages.size()));
    for (auto& p : m_pages)
        p->WriteStream(w);
    return std::move(w.Data());
}

bool CWBImpl::SaveBoardFile(const std::wstring& path)
{
    const std::vector<std::uint8_t> bytes = SaveBoardBytes();
    std::ofstream out(WCS2FSPath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool CWBImpl::LoadBoardFile(const std::wstring& path, std::size_t offset)
{
    bool tooLarge = false;
    const std::vector<std::uint8_t> bytes = ReadBoardFile(path, offset, tooLarge);
    return !bytes.empty() && LoadBoardBlob(bytes.data(), bytes.size());
}

CWBImpl::BoardOpen CWBImpl::OpenSharedBoardFile(const std::wstring& path)
{
    bool tooLarge = false;
    const std::vector<std::uint8_t> bytes = ReadBoardFile(path, 0, tooLarge);
    if (tooLarge)
        return BoardOpen::TooLarge;
    if (bytes.size() < kMagicSize + 4 || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0)
        return BoardOpen::NotABoard;
    const bool whole = std::uint64_t{kWBBlockHeadSize} + bytes.size() <= kWBMaxBlock;
    if (!whole && !RecordsFitBlocks(bytes))
        return BoardOpen::TooLarge;
    if (!LoadBoardBlob(bytes.data(), bytes.size()))
        return BoardOpen::NotABoard;
    if (whole) {
        SendCommandWithHead(kWBBoardFile, {0, kWBBoardPage}, bytes.data(), bytes.size());
        return BoardOpen::Shared;
    }
    // The peers' boards and the store start again from an empty board; the
    // shapes then come as any drawn shape does, each in a block of its own.
    CWBWriter empty;
    empty.Bytes(kMagic, kMagicSize);
    empty.U32(0);
    SendCommandWithHead(kWBBoardFile, {0, kWBBoardPage}, empty.Data().data(), empty.Size());
    for (int i = 0; i < PageCount(); ++i)
        for (const auto& [id, shape] : m_pages[static_cast<std::size_t>(i)]->Shapes())
            NotifyObjectAdded(*shape, static_cast<std::uint32_t>(i));
    // Pages without shapes at the end exist at the peers only when named.
    if (PageCount() > 1) {
        SendPage(1, PageCount() - 1);
        SendPage(2, 0);
    }
    return BoardOpen::Shared;
}

bool CWBImpl::LoadBoardBlob(const std::uint8_t* bytes, std::size_t length)
{
    CWBReader r(bytes, length);
    const std::uint8_t* magic = r.Take(kMagicSize);
    const std::uint32_t count = r.U32();
    if (!r.Ok() || std::memcmp(magic, kMagic, kMagicSize) != 0)
        return false;
    EndTextEntry();
    // The old board goes with its received pictures before the new pages
    // write theirs.
    DeleteAllPages();
    if (m_folder)
        m_folder->Empty();
    m_tree.Clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!AllowPage(i))
            break;
        // In the list first, so that the page knows its index while it reads.
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        const bool complete = m_pages.back()->ReadStream(r);
        m_tree.AddBoardPageItem(PageCount() - 1);
        // A stream that ends early ends the file: what follows would be read
        // out of step.
        if (!complete)
            break;
    }
    if (m_pages.empty()) {
        // A board keeps a page to draw on, also after a file without pages.
        m_pages.push_back(std::make_unique<CShapePage>(*this));
        m_tree.AddBoardPageItem(0);
    }
    SetCurrent(m_pages.front().get());
    m_canvas.TreeChanged();
    ShowPageBar();
    RefreshAfterPageSwitch();
    return true;
}

void CWBImpl::CopyShape()
{
    CShapeObj* s = m_currentPage ? m_currentPage->Current() : nullptr;
    std::vector<std::uint8_t> record;
    if (!s || !s->Serialize(record))
        return;
    m_canvas.WriteClipboard(kClipShape, record);
}

std::string CWBImpl::GetPasteFormat()
{
    std::vector<std::string> formats;
    if (!m_canvas.GetClipboardFormats(formats))
        return {};
    std::string found;
    for (const std::string& f : formats)
        if (f == kClipText || f == kClipBitmap || f == kClipShape)
            found = f;
    return found;
}

void CWBImpl::PasteShape()
{
    if (!m_currentPage)
        return;
    const std::string format = GetPasteFormat();
    WBClipData data;
    if (format.empty() || !m_canvas.ReadClipboard(format, data))
        return;
    if (format == kClipText) {
        m_canvas.PasteText(PA2W(data.text));
    } else if (format == kClipBitmap) {
        InsertPicture(data.bitmap.Clone(), {0, 0});
    } else {
        CWBReader r(data.bytes.data(), data.bytes.size());
        const auto kind = static_cast<std::int32_t>(r.U32());
        const std::uint32_t length = r.U32();
        if (!r.Ok() || length > data.bytes.size() - 8)
            return;
        m_currentPage->CreateFromRecord(kind, data.bytes.data() + 8, length, false);
    }
    if (CShapeObj* s = m_currentPage->Current()) {
        if (cairo_t* cr = PageContext()) {
            s->Draw(cr);
            cairo_destroy(cr);
        }
    }
    Paint();
}
