#pragma once
// The virtual printer of a test or benchmark: the user's runtime, data and
// configuration folders in a folder of its own, the private scheduler started there with
// scripts/virtual-printer.sh and CUPS_SERVER pointing at it; stopped and
// removed with the object. The printing library keeps the scheduler it
// first reached, so a process makes one of these.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "nettest/ChildProcess.h"

class CPrivatePrinter {
public:
    CPrivatePrinter()
    {
        std::filesystem::create_directories(m_dir.File("run"));
        ::chmod(m_dir.File("run").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", m_dir.File("run").c_str(), 1);
        ::setenv("XDG_DATA_HOME", m_dir.File("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", m_dir.File("config").c_str(), 1);
        ::setenv("CUPS_SERVER", m_dir.File("run/kvsuite/cups/cups.sock").c_str(), 1);
        m_started = ::access("/usr/sbin/cupsd", X_OK) == 0 &&
                    nettest::RunToEnd({KV_SOURCE_DIR "/scripts/virtual-printer.sh", "start", KV_BIN_DIR},
                                      m_dir.File("printer.log")) == 0;
    }
    ~CPrivatePrinter()
    {
        if (m_started)
            nettest::RunToEnd({KV_SOURCE_DIR "/scripts/virtual-printer.sh", "stop"}, m_dir.File("printer.log"));
    }
    CPrivatePrinter(const CPrivatePrinter&) = delete;
    CPrivatePrinter& operator=(const CPrivatePrinter&) = delete;

    bool Started() const { return m_started; }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    // The page folder the converter writes into.
    std::string PageFolder() const { return m_dir.File("data/kvsuite/kVTemp"); }
    // The script's and the scheduler's logs, for a failure's message.
    std::string Log() const
    {
        return Read(m_dir.File("printer.log")) + Read(m_dir.File("run/kvsuite/cups/log/error_log"));
    }

    // "<folder>/docs/pages.docx", a document of three pages that LibreOffice
    // makes from HTML with page breaks; "" when it made none (its log is
    // "<folder>/soffice.log").
    static std::string MakeThreePageDocx(const std::string& folder)
    {
        const std::string html = folder + "/pages.html";
        std::ofstream(html) << "<html><body>"
                               "<p style=\"page-break-after: always\">first</p>"
                               "<p style=\"page-break-after: always\">second</p>"
                               "<p>third</p></body></html>";
        const int rc =
            nettest::RunToEnd({"soffice", "-env:UserInstallation=file://" + folder + "/lo", "--headless", "--norestore",
                               "--convert-to", "docx:MS Word 2007 XML", "--outdir", folder + "/docs", html},
                              folder + "/soffice.log");
        const std::string docx = folder + "/docs/pages.docx";
        return rc == 0 && std::filesystem::exists(docx) ? docx : std::string();
    }

private:
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    nettest::CTempDir m_dir;
    bool m_started = false;
};
