/*
 * Loads and saves lists of replies as XML through pugixml. The library is handed UTF-8, so paths,
 * element names and texts are converted from wide strings on the way in and the texts back on the
 * way out. EnsureReplyFile goes through WriteReplyFile only when it finds no file.
 */
#include "ini/ReplyFiles.h"

#include <filesystem>

#include <pugixml.hpp>

#include "paths/UserFolders.h"

namespace {

std::string FsPath(const std::wstring& path)
{
    return kvpath::Utf8FromWide(path);
}

}  // namespace

std::vector<std::wstring> ReadReplyFile(const std::wstring& path, const std::wstring& element)
{
    std::vector<std::wstring> out;
    pugi::xml_document doc;
    if (!doc.load_file(FsPath(path).c_str(), pugi::parse_default, pugi::encoding_auto))
        return out;
    const pugi::xml_node log = doc.child("Log");
    const std::string name = kvpath::Utf8FromWide(element);
    // Without a "Log" element the node is null and so are its children, so the loop does not run.
    // An entry without text still counts, as an empty reply.
    for (pugi::xml_node entry = log.child(name.c_str()); entry; entry = entry.next_sibling(name.c_str()))
        out.push_back(kvpath::WideFromUtf8(entry.text().get()));
    return out;
}

bool WriteReplyFile(const std::wstring& path, const std::wstring& element, const std::vector<std::wstring>& replies)
{
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node log = doc.append_child("Log");
    const std::string name = kvpath::Utf8FromWide(element);
    for (const std::wstring& r : replies)
        log.append_child(name.c_str()).text().set(kvpath::Utf8FromWide(r).c_str());
    return doc.save_file(FsPath(path).c_str(), "\t", pugi::format_default | pugi::format_write_bom,
                         pugi::encoding_utf16_le);
}

bool EnsureReplyFile(const std::wstring& path, const std::wstring& element, const std::vector<std::wstring>& defaults)
{
    // With an error code, exists returns false on trouble instead of throwing; the write is then
    // tried and decides the result.
    std::error_code ec;
    if (std::filesystem::exists(FsPath(path), ec))
        return true;
    return WriteReplyFile(path, element, defaults);
}

std::vector<std::wstring> DefaultQuickReplies()
{
    return {L"哦", L"呵呵", L"你好！", L"对不起，正在忙……"};
}

std::vector<std::wstring> DefaultAutoReplies()
{
    return {L"您好，我现在有事不在，一会儿再和您联系", L"工作中，请勿打扰", L"我去吃饭了，一会儿再联系"};
}
