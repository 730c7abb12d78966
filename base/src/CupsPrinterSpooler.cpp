#include "CupsPrinterSpooler.h"

#include <cups/cups.h>

#include "base/TextConv.h"

namespace {

// Frees what cupsGetDests handed out on every path.
class DestList {
public:
    DestList() : m_count(cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests)) {}
    ~DestList() { cupsFreeDests(m_count, m_dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    int Count() const { return m_count; }
    cups_dest_t* Dests() const { return m_dests; }

private:
    cups_dest_t* m_dests = nullptr;
    int m_count;
};

}  // namespace

bool CCupsPrinterSpooler::GetDefaultPrinter(std::wstring& name)
{
    DestList list;
    const cups_dest_t* dest = cupsGetDest(nullptr, nullptr, list.Count(), list.Dests());
    if (!dest || !dest->name)
        return false;
    std::string full = dest->name;
    if (dest->instance) {
        full += '/';
        full += dest->instance;
    }
    name = FSPath2WCS(full);
    return !name.empty();
}

bool CCupsPrinterSpooler::SetDefaultPrinter(const std::wstring& name)
{
    const std::string full = WCS2FSPath(name);
    if (full.empty())
        return false;
    const std::size_t slash = full.find('/');
    const std::string printer = full.substr(0, slash);
    const std::string instance = slash == std::string::npos ? std::string() : full.substr(slash + 1);

    DestList list;
    cups_dest_t* dest = cupsGetDest(printer.c_str(), instance.empty() ? nullptr : instance.c_str(), list.Count(),
                                    list.Dests());
    if (!dest)
        return false;
    for (int i = 0; i < list.Count(); ++i)
        list.Dests()[i].is_default = 0;
    dest->is_default = 1;
    return cupsSetDests2(CUPS_HTTP_DEFAULT, list.Count(), list.Dests()) == 0;
}
