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
constexpr std::size_t kMaxBoardFile = 256u << 20;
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
    std::ifstream in(WCS2FSPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxBoardFile + offset ||
        static_cast<std::uint64_t>(size) < offset)
        return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) - offset);
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
        return false;
    return LoadBoardBlob(bytes.data(), bytes.size());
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
