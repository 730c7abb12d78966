#pragma once
// The system's default printer. The whiteboard makes its virtual printer the
// default before it prints a document. The printing system is reached through
// IPrinterSpooler, which tests replace; the library's own one talks to CUPS.
#include <cstdint>
#include <string>

#include "base/KVBaseExport.h"

class KVBASE_API IPrinterSpooler {
public:
    virtual ~IPrinterSpooler() = default;
    // False when there is no default printer or the spooler cannot be asked.
    virtual bool GetDefaultPrinter(std::wstring& name) = 0;
    // False when no printer has that name or the change was refused.
    virtual bool SetDefaultPrinter(const std::wstring& name) = 0;
};

// Replaces the spooler the functions below use (null: the CUPS one again);
// returns the one used so far. Not for use while another thread prints.
KVBASE_API IPrinterSpooler* SetPrinterSpooler(IPrinterSpooler* spooler);

// Copies the default printer's name, NUL-terminated, into buffer. *size holds
// the buffer's size in characters on entry and the name's length + 1 on
// return. 1 on success; 0 when the buffer is missing or too small (*size then
// tells what is needed) or there is no default printer.
KVBASE_API int DPGetDefaultPrinter(wchar_t* buffer, std::uint32_t* size);

// Makes the named printer ("name" or "name/instance") the default. 1 on
// success, 0 on failure or for a null or empty name.
KVBASE_API int DPSetDefaultPrinter(const wchar_t* printerName);
