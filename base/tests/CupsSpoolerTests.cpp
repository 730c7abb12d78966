// The default printer against a real CUPS scheduler that the test starts on
// a socket of its own, with queues that print into files. Without the
// scheduler's program the test is skipped, with the reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/DefaultPrinter.h"
#include "base/testing/WaitUntil.h"
#include "nettest/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kLpadmin = "/usr/sbin/lpadmin";

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A scheduler of the test's own: its configuration, spool and state in a
// private folder, listening on a socket there and on no network port, with
// file devices allowed. The library and the tools reach it (and only it)
// through CUPS_SERVER; the user's own printer choices are written into the
// same folder (HOME, and CUPS_SERVERROOT for what is the system's).
class CPrivateCups {
public:
    CPrivateCups()
    {
        for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log", "home"}) {
            fs::create_directories(m_dir.File(sub));
            // The scheduler drops to its own user for some of its work.
            ::chmod(m_dir.File(sub).c_str(), std::string(sub) == "root" ? 0755 : 0777);
        }
        std::ofstream files(m_dir.File("root/cups-files.conf"));
        files << "FileDevice Yes\n";
        if (::getuid() == 0)
            files << "User lp\nGroup lp\nSystemGroup root\n";
        files << "ServerRoot " << m_dir.File("root") << "\nRequestRoot " << m_dir.File("spool") << "\nCacheDir "
              << m_dir.File("cache") << "\nStateDir " << m_dir.File("state") << "\nTempDir " << m_dir.File("tmp")
              << "\nErrorLog " << m_dir.File("log/error_log") << "\nAccessLog " << m_dir.File("log/access_log")
              << "\nPageLog " << m_dir.File("log/page_log") << "\n";
        files.close();
        std::ofstream conf(m_dir.File("root/cupsd.conf"));
        conf << "Listen " << Socket() << "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
             << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
             << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        conf.close();
        ::setenv("CUPS_SERVER", Socket().c_str(), 1);
        ::setenv("CUPS_SERVERROOT", m_dir.File("root").c_str(), 1);
        ::setenv("HOME", m_dir.File("home").c_str(), 1);
        ::unsetenv("LPDEST");
        ::unsetenv("PRINTER");
    }
    ~CPrivateCups() { m_cupsd.Stop(); }

    // False (with the log in Why) when the scheduler does not come up.
    bool Start()
    {
        if (!m_cupsd.Start({kCupsd, "-f", "-c", m_dir.File("root/cupsd.conf"), "-s", m_dir.File("root/cups-files.conf")},
                           m_dir.File("log/cupsd.out")))
            return false;
        return WaitUntil([&] { return fs::exists(Socket()) && Tool({"/usr/bin/lpstat", "-r"}) == 0; }, 15000);
    }
    std::string Why() const { return ReadFile(m_dir.File("log/cupsd.out")) + ReadFile(m_dir.File("log/error_log")); }

    // A queue that prints into a file of the private folder.
    bool AddFileQueue(const std::string& name)
    {
        return Tool({kLpadmin, "-p", name, "-E", "-v", "file://" + m_dir.File(name + ".prn"), "-m", "raw"}) == 0;
    }
    bool SetServerDefault(const std::string& name) { return Tool({kLpadmin, "-d", name}) == 0; }
    std::string ToolLog() const { return ReadFile(m_dir.File("log/tools")); }
    std::string Folder() const { return m_dir.Path(); }

private:
    std::string Socket() const { return m_dir.File("cups.sock"); }
    int Tool(const std::vector<std::string>& argv) { return nettest::RunToEnd(argv, m_dir.File("log/tools")); }

    nettest::CTempDir m_dir;
    nettest::CChildProcess m_cupsd;
};

std::wstring DefaultPrinter()
{
    wchar_t buf[256];
    std::uint32_t size = 256;
    return DPGetDefaultPrinter(buf, &size) == 1 ? std::wstring(buf) : std::wstring();
}

TEST(CupsScheduler, TheDefaultPrinterIsReadAndChanged)
{
    if (::access(kCupsd, X_OK) != 0 || ::access(kLpadmin, X_OK) != 0)
        GTEST_SKIP() << "no CUPS scheduler here (Debian packages cups-daemon and cups-client)";
    CPrivateCups cups;
    if (!cups.Start())
        GTEST_SKIP() << "the private CUPS scheduler did not start: " << cups.Why();
    ASSERT_TRUE(cups.AddFileQueue("KV-Office")) << cups.ToolLog();
    ASSERT_TRUE(cups.AddFileQueue("KV-Virtual-Printer")) << cups.ToolLog();
    ASSERT_TRUE(cups.SetServerDefault("KV-Office")) << cups.ToolLog();

    // The scheduler's default, with the buffer rules: its 9 characters and
    // the terminating zero.
    wchar_t small[5];
    std::uint32_t size = 5;
    EXPECT_EQ(DPGetDefaultPrinter(small, &size), 0);
    EXPECT_EQ(size, 10u);
    wchar_t buf[10];
    size = 10;
    ASSERT_EQ(DPGetDefaultPrinter(buf, &size), 1);
    EXPECT_EQ(std::wstring(buf), L"KV-Office");

    // The whiteboard's change of the default, kept among the user's own
    // choices: the scheduler's default stays, the user sees the new one.
    EXPECT_EQ(DPSetDefaultPrinter(L"KV-Virtual-Printer"), 1);
    EXPECT_EQ(DefaultPrinter(), L"KV-Virtual-Printer");
    // The choice landed in the test's folder (the user's own options, or
    // the system's of this scheduler), not in the machine's.
    const std::string own =
        ReadFile(cups.Folder() + "/home/.cups/lpoptions") + ReadFile(cups.Folder() + "/root/lpoptions");
    EXPECT_NE(own.find("Default KV-Virtual-Printer"), std::string::npos) << own;
    EXPECT_EQ(DPSetDefaultPrinter(L"KV-No-Such-Printer"), 0);
    EXPECT_EQ(DefaultPrinter(), L"KV-Virtual-Printer");
    EXPECT_EQ(DPSetDefaultPrinter(L"KV-Office"), 1);
    EXPECT_EQ(DefaultPrinter(), L"KV-Office");
}

}  // namespace
