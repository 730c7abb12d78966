#include <cwctype>
#include <fstream>

#include "DocFolder.h"
#include "ShapeObj.h"
#include "WBBytes.h"
#include "WBPacking.h"
#include "base/TextConv.h"

namespace {
constexpr std::size_t kMaxPictureFile = 64u << 20;

bool ReadWhole(const std::wstring& path, std::vector<std::uint8_t>& out)
{
    std::ifstream in(WCS2FSPath(path), std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff n = in.tellg();
    if (n <= 0 || static_cast<std::uint64_t>(n) > kMaxPictureFile)
        return false;
    out.resize(static_cast<std::size_t>(n));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), n));
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s)
        c = static_cast<wchar_t>(std::towlower(c));
    return s;
}
}  // namespace

void CDocImageObj::Draw(cairo_t* cr)
{
    if (player.IsLoaded())
        player.Draw(cr, rect.left, rect.top, rect.right, rect.bottom);
}

void CDocImageObj::ShowPicture(bool show)
{
    if (!show) {
        player.Unload();
        return;
    }
    if (player.IsLoaded() || localPath.empty())
        return;
    // Slides are cropped to what their page really covers.
    const bool useBounds = Lower(GetFileExtension(docName)) == L"ppt";
    if (!player.Load(localPath, useBounds))
        LogPictureRefused("document page", id);
}

bool CDocImageObj::Serialize(std::vector<std::uint8_t>& out)
{
    std::vector<std::uint8_t> file, packed;
    if (!ReadWhole(localPath, file) || !PackBytes(file.data(), file.size(), packed))
        return false;
    const std::string name = PW2A(docName);
    const std::wstring extW =
        localPath.rfind(L'.') == std::wstring::npos ? std::wstring() : GetFileExtension(localPath);
    const std::string ext = PW2A(extW);
    CWBWriter w;
    const std::size_t at = BeginRecord(w);
    w.Rect(rect);
    w.U32(docId);
    w.U32(static_cast<std::uint32_t>(name.size() + 1));
    w.Bytes(name.c_str(), name.size() + 1);
    w.U32(static_cast<std::uint32_t>(ext.size() + 1));
    w.Bytes(ext.c_str(), ext.size() + 1);
    w.U32(static_cast<std::uint32_t>(file.size()));
    w.U32(static_cast<std::uint32_t>(packed.size()));
    w.Bytes(packed.data(), packed.size());
    EndRecord(w, at);
    out = std::move(w.Data());
    return true;
}

std::size_t CDocImageObj::Load(const std::uint8_t* body, std::size_t length)
{
    CWBReader r(body, length);
    const std::uint32_t newId = r.U32();
    const WBRect rc = r.Rect();
    const std::uint32_t newDocId = r.U32();
    const std::uint64_t a = r.U32();
    if (!r.Ok() || 40 + a > length)
        return 0;
    const std::uint8_t* name = r.Take(static_cast<std::size_t>(a));
    const std::uint64_t b = r.U32();
    if (!r.Ok() || 40 + a + b > length)
        return 0;
    const std::uint8_t* ext = r.Take(static_cast<std::size_t>(b));
    const std::uint32_t raw = r.U32();
    const std::uint64_t p = r.U32();
    if (!r.Ok() || 40 + a + b + p > length)
        return 0;
    const std::uint8_t* packed = r.Take(static_cast<std::size_t>(p));
    // The texts end at their zero, or at their length when a peer left it out.
    auto text = [](const std::uint8_t* t, std::uint64_t n) {
        std::string s(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
        return s.substr(0, s.find('\0'));
    };
    id = newId;
    rect = rc;
    origWidth = rc.Width();
    origHeight = rc.Height();
    docId = newDocId;
    docName = PA2W(text(name, a));
    const std::wstring extension = PA2W(text(ext, b));
    player.Unload();
    localPath.clear();
    std::vector<std::uint8_t> file;
    CDocFolder* folder = canvas ? canvas->DocFolder() : nullptr;
    if (folder && UnpackBytes(packed, static_cast<std::size_t>(p), raw, file))
        localPath = folder->WriteReceived(docName, extension, file.data(), file.size());
    return static_cast<std::size_t>(40 + a + b + p);
}
