/*
 * Answers default printer queries through a replaceable spooler, which is CUPS unless
 * SetPrinterSpooler installed another. The pointer is swapped atomically, but nothing here owns or
 * deletes it, so an installed spooler must outlive its use.
 */
#include "base/DefaultPrinter.h"

#include <atomic>
#include <cwchar>

#include "CupsPrinterSpooler.h"

namespace {

CCupsPrinterSpooler g_cups;
std::atomic<IPrinterSpooler*> g_spooler{&g_cups};

}  // namespace

IPrinterSpooler* SetPrinterSpooler(IPrinterSpooler* spooler)
{
    IPrinterSpooler* prev = g_spooler.exchange(spooler ? spooler : &g_cups);
    return prev;
}

int DPGetDefaultPrinter(wchar_t* buffer, std::uint32_t* size)
{
    if (!size)
        return 0;
    std::wstring name;
    if (!g_spooler.load()->GetDefaultPrinter(name) || name.empty())
        return 0;
    // Sizes count characters with the NUL: "Lab" needs 4. A caller can pass a null buffer first to
    // learn the size, since it is stored even when the call returns 0.
    const std::size_t need = name.size() + 1;
    const std::uint32_t room = *size;
    *size = static_cast<std::uint32_t>(need);
    if (!buffer || room < need)
        return 0;
    std::wmemcpy(buffer, name.data(), name.size());
    buffer[name.size()] = L'\0';
    return 1;
}

int DPSetDefaultPrinter(const wchar_t* printerName)
{
    if (!printerName || !*printerName)
        return 0;
    return g_spooler.load()->SetDefaultPrinter(printerName) ? 1 : 0;
}
