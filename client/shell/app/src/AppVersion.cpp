/*
 * Loads the application folder's XML file with pugixml and returns its version text with each
 * "Ver" mark taken out and one put at the end.
 */
#include <pugixml.hpp>

#include "paths/UserFolders.h"
#include "shell/TelvoraApp.h"

std::wstring ReadAppVersion(const std::wstring& appFolder)
{
    pugi::xml_document doc;
    const std::string path = kvpath::Utf8FromWide(appFolder + L"version.xml");
    if (!doc.load_file(path.c_str()))
        return {};
    const pugi::xml_node root = doc.child("config");
    if (!root)
        return {};
    // Missing pugixml nodes yield an empty string, so a config element without a version returns
    // just "Ver".
    std::wstring text = kvpath::WideFromUtf8(root.child("software").child("version").text().get());
    // One pass over the text, as a replace of every occurrence does.
    std::wstring out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.compare(i, 3, L"Ver") == 0) {
            i += 3;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out + L"Ver";
}
