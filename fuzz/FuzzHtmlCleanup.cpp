// Received work logs, memos and system messages are other users' markup:
// the editor's clean-up must take any bytes, and what it writes, parsed
// again as a page is, must hold no script, frame, object or handler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include "htmleditor/EditorDocument.h"
#include "htmleditor/EditorText.h"

namespace {

bool Dangerous(const xmlNode* n)
{
    static const char* const kBanned[] = {"script", "iframe", "frame", "object", "embed",
                                          "base",   "link",   "style", "svg"};
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        const std::string tag = AsciiLower(reinterpret_cast<const char*>(n->name));
        for (const char* b : kBanned) {
            if (tag == b)
                return true;
        }
        for (const xmlAttr* a = n->properties; a; a = a->next) {
            const std::string name = AsciiLower(reinterpret_cast<const char*>(a->name));
            if (name.rfind("on", 0) == 0)
                return true;
        }
        if (Dangerous(n->children))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CEditorDocument doc;
    if (!doc.LoadHtml(Utf8ToWide(bytes)))
        return 0;
    const std::string out = WideToUtf8(doc.GetHtml());
    htmlDocPtr again =
        htmlReadMemory(out.data(), static_cast<int>(out.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (again && Dangerous(xmlDocGetRootElement(again)))
        __builtin_trap();
    xmlFreeDoc(again);
    // The table model on the first table that survived.
    std::vector<CEditorElement> tables;
    if (doc.GetElementsByTag(L"TABLE", tables) > 0)
        CEditorTable(tables[0].Node()).CompactColumns();
    return 0;
}
