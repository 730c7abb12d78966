#include "im/UserPictureCache.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "base/DataPacket.h"
#include "base/MD5.h"
#include "base/TextConv.h"
#include "uibase/ZipData.h"

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool WriteFile(const std::wstring& path, const char* data, std::size_t len)
{
    std::ofstream out(WCS2FSPath(path), std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(data, static_cast<std::streamsize>(len));
    return static_cast<bool>(out.flush());
}

}  // namespace

void CUserPictureCache::SetFolder(const std::wstring& folder)
{
    m_folder = folder;
    if (!m_folder.empty() && m_folder.back() != L'/')
        m_folder += L'/';
    std::error_code ec;
    fs::create_directories(WCS2FSPath(m_folder), ec);
}

std::wstring CUserPictureCache::FindPictureFile(std::uint32_t userid) const
{
    if (m_folder.empty())
        return L"";
    const std::string prefix = std::to_string(userid) + ".";
    std::error_code ec;
    for (fs::directory_iterator it(WCS2FSPath(m_folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            return m_folder + FSPath2WCS(name);
    }
    return L"";
}

std::wstring CUserPictureCache::BlockFile(std::uint32_t userid) const
{
    return m_folder + std::to_wstring(userid) + L"_pic";
}

std::string CUserPictureCache::CachedFingerprint(std::uint32_t userid) const
{
    if (FindPictureFile(userid).empty())
        return "";
    return PW2A(GetFileMD5(BlockFile(userid)));
}

bool CUserPictureCache::ReadBlock(const char* block, std::uint32_t len, std::uint32_t cap, CPicture& out,
                                  std::string& why)
{
    if (!block || len == 0) {
        why = "no picture block";
        return false;
    }
    CDataInPacket in(block, static_cast<int>(len));
    std::string type;
    in >> type;
    const std::string upper = Upper(type);
    // The type names the cached file: only the four known names pass.
    if (upper != "BMP" && upper != "JPG" && upper != "GIF" && upper != "ICO") {
        why = "picture type refused";
        return false;
    }
    std::uint32_t length = 0;
    in >> length;
    if (length == 0 || length > cap) {
        why = "picture length " + std::to_string(length) + " outside 1.." + std::to_string(cap);
        return false;
    }
    int dataLen = 0;
    const unsigned char* data = in.ReadData(dataLen);
    if (!data || dataLen <= 0) {
        why = "picture block without data";
        return false;
    }
    std::string bytes(length, '\0');
    if (upper == "GIF") {
        if (static_cast<std::uint32_t>(dataLen) != length) {
            why = "GIF data of " + std::to_string(dataLen) + " bytes for a stated " + std::to_string(length);
            return false;
        }
        std::copy(data, data + dataLen, bytes.begin());
    } else if (!UnZipData(data, static_cast<std::uint32_t>(dataLen), reinterpret_cast<unsigned char*>(bytes.data()),
                          length)) {
        why = "packed data do not expand to the stated " + std::to_string(length) + " bytes";
        return false;
    }
    out.type = type;
    out.bytes = std::move(bytes);
    return true;
}

std::string CUserPictureCache::BuildBlock(const std::string& type, const std::string& bytes)
{
    if (bytes.empty())
        return "";
    std::string data;
    if (Upper(type) == "GIF") {
        data = bytes;
    } else {
        unsigned char* packed = nullptr;
        const std::uint32_t n = ZipData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<std::uint32_t>(bytes.size()), &packed);
        const std::unique_ptr<unsigned char[]> owner(packed);
        if (n == 0 || !packed)
            return "";
        data.assign(reinterpret_cast<const char*>(packed), n);
    }
    CDataOutPacket out(true, 1024);
    out << type;
    out << static_cast<std::uint32_t>(bytes.size());
    out.WriteData(data.data(), static_cast<unsigned int>(data.size()));
    return std::string(reinterpret_cast<const char*>(out.GetData()), static_cast<std::size_t>(out.GetLength()));
}

std::string CUserPictureCache::TypeForPath(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'/');
    const std::size_t dot = path.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return "";
    const std::string ext = Upper(PW2A(path.substr(dot + 1)));
    if (ext == "BMP" || ext == "GIF" || ext == "ICO")
        return ext;
    if (ext == "JPG" || ext == "JPEG")
        return "JPG";
    return "";
}

bool CUserPictureCache::DeletePictures(std::uint32_t userid)
{
    for (std::wstring path = FindPictureFile(userid); !path.empty(); path = FindPictureFile(userid)) {
        std::error_code ec;
        if (!fs::remove(WCS2FSPath(path), ec))
            return false;
    }
    return true;
}

bool CUserPictureCache::WriteBlock(std::uint32_t userid, const std::string& block)
{
    return !m_folder.empty() && WriteFile(BlockFile(userid), block.data(), block.size());
}

std::wstring CUserPictureCache::Store(std::uint32_t userid, const std::string& block, const CPicture& picture)
{
    if (!WriteBlock(userid, block))
        return L"";
    const std::wstring path = m_folder + std::to_wstring(userid) + L"." + PA2W(picture.type);
    return WriteFile(path, picture.bytes.data(), picture.bytes.size()) ? path : std::wstring();
}

bool CUserPictureCache::CopyPicture(std::uint32_t userid, const std::wstring& path)
{
    const std::size_t dot = path.find_last_of(L'.');
    if (m_folder.empty() || dot == std::wstring::npos)
        return false;
    std::error_code ec;
    return fs::copy_file(WCS2FSPath(path), WCS2FSPath(m_folder + std::to_wstring(userid) + path.substr(dot)),
                         fs::copy_options::overwrite_existing, ec);
}
