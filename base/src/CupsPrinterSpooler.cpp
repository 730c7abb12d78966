#include "CupsPrinterSpooler.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include "base/TextConv.h"

namespace {

// libcups is loaded with the first question about printers, not linked:
// it and the network, Kerberos and TLS libraries under it cost every
// program of the suite start-up time and memory, and most never print.
struct CCups {
    decltype(&::cupsGetDests2) getDests2 = nullptr;
    decltype(&::cupsFreeDests) freeDests = nullptr;
    decltype(&::cupsGetDest) getDest = nullptr;
    decltype(&::cupsSetDests2) setDests2 = nullptr;
};

// Null when the library or one of its functions is missing. Kept open for
// the life of the process; the first call on any thread loads it.
const CCups* Cups()
{
    static const CCups* const cups = []() -> const CCups* {
        void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return nullptr;
        static CCups found;
        found.getDests2 = reinterpret_cast<decltype(found.getDests2)>(dlsym(lib, "cupsGetDests2"));
        found.freeDests = reinterpret_cast<decltype(found.freeDests)>(dlsym(lib, "cupsFreeDests"));
        found.getDest = reinterpret_cast<decltype(found.getDest)>(dlsym(lib, "cupsGetDest"));
        found.setDests2 = reinterpret_cast<decltype(found.setDests2)>(dlsym(lib, "cupsSetDests2"));
        if (!found.getDests2 || !found.freeDests || !found.getDest || !found.setDests2)
            return nullptr;
        return &found;
    }();
    return cups;
}

// Frees what cupsGetDests handed out on every path.
class DestList {
public:
    explicit DestList(const CCups& cups) : m_cups(cups), m_count(cups.getDests2(CUPS_HTTP_DEFAULT, &m_dests)) {}
    ~DestList() { m_cups.freeDests(m_count, m_dests); }
    DestList(const DestList&) = delete;
    DestList& operator=(const DestList&) = delete;

    int Count() const { return m_count; }
    cups_dest_t* Dests() const { return m_dests; }

private:
    const CCups& m_cups;
    cups_dest_t* m_dests = nullptr;
    int m_count;
};

}  // namespace

bool CCupsPrinterSpooler::GetDefaultPrinter(std::wstring& name)
{
    const CCups* cups = Cups();
    if (!cups)
        return false;
    DestList list(*cups);
    const cups_dest_t* dest = cups->getDest(nullptr, nullptr, list.Count(), list.Dests());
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

    const CCups* cups = Cups();
    if (!cups)
        return false;
    DestList list(*cups);
    cups_dest_t* dest =
        cups->getDest(printer.c_str(), instance.empty() ? nullptr : instance.c_str(), list.Count(), list.Dests());
    if (!dest)
        return false;
    for (int i = 0; i < list.Count(); ++i)
        list.Dests()[i].is_default = 0;
    dest->is_default = 1;
    return cups->setDests2(CUPS_HTTP_DEFAULT, list.Count(), list.Dests()) == 0;
}
