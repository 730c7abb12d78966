#pragma once
// The history's ask entries for tests without a window.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "MsgViewAsks.h"
#include "base/TextConv.h"

namespace sessiontest {

// The history's ask entries as a list of what was asked of them; the open
// entries are kept as the control keeps them.
class FakeAsks : public IAskEntries {
public:
    void ReplaceToLink(UINT, UINT, COLORREF, const std::wstring&, const std::wstring& linkText, UINT askType,
                       UINT index, UINT param) override
    {
        open.insert({askType, param});
        log.push_back("link " + std::to_string(askType) + "." + std::to_string(index) + " " + WCS2UTF8(linkText));
    }
    void ReplaceToNoLink(UINT, UINT, COLORREF, const std::wstring& text, const std::wstring&, UINT askType, UINT index,
                         UINT param) override
    {
        if (text.empty()) {
            open.erase({askType, param});
            log.push_back("end " + std::to_string(askType) + " " + std::to_string(param));
        } else {
            log.push_back("plain " + std::to_string(askType) + "." + std::to_string(index));
        }
    }
    void AddLinkText(UINT, UINT, COLORREF, const std::wstring&, const std::wstring& linkText, UINT askType,
                     UINT index) override
    {
        log.push_back("addlink " + std::to_string(askType) + "." + std::to_string(index) + " " + WCS2UTF8(linkText));
    }
    bool FindAsk(UINT askType, UINT param) const override
    {
        for (const auto& [t, p] : open)
            if (t == askType && (param == 0 || p == param))
                return true;
        return false;
    }
    void CaretToEnd() override {}
    void SystemLine(const std::wstring& text) override { log.push_back("system " + WCS2UTF8(text)); }

    std::set<std::pair<UINT, UINT>> open;
    std::vector<std::string> log;
};

}  // namespace sessiontest
