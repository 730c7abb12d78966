#pragma once
#include "base/DefaultPrinter.h"

// The default printer as CUPS keeps it: the server's default, overridden by
// the user's lpoptions default, which is what SetDefaultPrinter writes (as
// "lpoptions -d" does).
class CCupsPrinterSpooler final : public IPrinterSpooler {
public:
    bool GetDefaultPrinter(std::wstring& name) override;
    bool SetDefaultPrinter(const std::wstring& name) override;
};
