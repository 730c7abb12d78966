#include "im/UserRemark.h"

#include <filesystem>
#include <system_error>

#include <pugixml.hpp>

#include "base/TextConv.h"
#include "paths/UserFolders.h"

namespace {

// The file's elements and the packet's attributes, in the file's order.
struct CRemarkField {
    const char* element;
    const char* attribute;
    std::wstring CUserRemark::*field;
};

constexpr CRemarkField kFields[] = {
    {"RemarkName", "musername", &CUserRemark::remarkName},
    {"Birthday", "muserbirth", &CUserRemark::birthday},
    {"Mobile", "musermobile", &CUserRemark::mobile},
    {"Tel", "muserphone", &CUserRemark::tel},
    {"Email", "museremail", &CUserRemark::email},
    {"Address", "museraddress", &CUserRemark::address},
    {"PostCode", "muserpostalcode", &CUserRemark::postCode},
    {"UserRemark", "musermemo", &CUserRemark::userRemark},
};

}  // namespace

std::wstring CUserRemark::FilePath(const std::wstring& appFolder, std::uint32_t contact)
{
    return appFolder + kFolder + L"/" + std::to_wstring(contact) + L".xml";
}

CUserRemark::LoadResult CUserRemark::Load(const std::wstring& path)
{
    const std::filesystem::path file(kvpath::Utf8FromWide(path));
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return MISSING;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileBytes)
        return UNREADABLE;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str(), pugi::parse_default, pugi::encoding_utf8))
        return UNREADABLE;
    const pugi::xml_node log = doc.child("Log");
    if (!log)
        return UNREADABLE;
    for (const CRemarkField& f : kFields)
        this->*f.field = UTF82WCS(log.child(f.element).text().as_string());
    return LOADED;
}

bool CUserRemark::Save(const std::wstring& path) const
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node log = doc.append_child("Log");
    for (const CRemarkField& f : kFields) {
        pugi::xml_node element = log.append_child(f.element);
        const std::string text = WCS2UTF8(this->*f.field);
        if (!text.empty())
            element.text().set(text.c_str());
    }
    return doc.save_file(kvpath::Utf8FromWide(path).c_str(), "\t", pugi::format_default, pugi::encoding_utf8);
}

CUserRemark CUserRemark::FromMemo(const CCmdPacket& packet)
{
    CUserRemark r;
    for (const CRemarkField& f : kFields)
        r.*f.field = PA2W(packet.GetAttrib(f.attribute));
    return r;
}

CCmdPacket CUserRemark::MakeMemo(std::uint32_t ownUserId, std::uint32_t contact) const
{
    CCmdPacket packet;
    packet.PutAttribUL("userid", ownUserId);
    packet.PutAttribUL("muserid", contact);
    for (const CRemarkField& f : kFields)
        packet.PutAttrib(f.attribute, PW2A(this->*f.field));
    return packet;
}
