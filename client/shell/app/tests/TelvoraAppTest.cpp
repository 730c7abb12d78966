/*
 * Drives start-up and shut-down of the application object with a fake host and fake libraries that
 * record their calls. Start-up first judges the command line, and only an accepted line leads to
 * folders, libraries and the main window. The tests also follow what start-up does with the
 * program folder: it reads the version and installs waiting update files that a verifier accepts.
 * Each test has its own temporary folder, so files placed there before InitInstance decide the
 * outcome.
 */
#include "shell/TelvoraApp.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "AppFakes.h"
#include "IniTestHelpers.h"
#include "TempFolder.h"

namespace {

using kvpath::WideFromUtf8;

class TelvoraAppTest : public ::testing::Test {
protected:
    CTempFolder m_tmp;
    // Ends in a slash, as the program folder is passed to the application and to ReadAppVersion in
    // that form.
    std::wstring m_app = WideFromUtf8(m_tmp.Path() + "/");
    CFakeHost m_host;
    CFakeLibraries m_libs;
};

TEST_F(TelvoraAppTest, StartsAndStopsTheLibrariesInTheirOrder)
{
    // Lets the host write into the libraries' list, so a single list shows the order across both.
    m_host.events = &m_libs.calls;
    CTelvoraApp app(m_host, m_libs, m_app);
    ASSERT_TRUE(app.InitInstance(L""));
    EXPECT_EQ(m_libs.calls, (std::vector<std::string>{"InitVoiceEngine", "InitAudioIO(false)",
                                                      "VideoCaptureDeviceInit(true)", "InitSkin",
                                                      "CreateMainWindow"}));
    // Cleared so that the next comparison sees only the calls made on the way out.
    m_libs.calls.clear();
    app.ExitInstance();
    // The main window goes first, even one that was never shown; the release
    // order is not the reverse of the start order.
    EXPECT_EQ(m_libs.calls, (std::vector<std::string>{"DestroyMainWindow", "UnInitVoiceEngine", "UnInitSkin",
                                                      "UnInitAudioIO", "VideoCaptureDeviceUninit"}));
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp / "日志文件"));
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp / "windows"));
}

TEST_F(TelvoraAppTest, NoMainWindowEndsStartUp)
{
    m_host.canCreateWindow = false;
    CTelvoraApp app(m_host, m_libs, m_app);
    EXPECT_FALSE(app.InitInstance(L""));
}

TEST_F(TelvoraAppTest, RejectedLineEndsBeforeAnySetUp)
{
    CTelvoraApp app(m_host, m_libs, m_app);
    EXPECT_FALSE(app.InitInstance(L"report.doc"));
    EXPECT_TRUE(m_libs.calls.empty());
    EXPECT_TRUE(m_host.ownEvents.empty()) << "no window";
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "日志文件"));
    // Leaving after a refused start must release nothing, since nothing was started.
    app.ExitInstance();
    EXPECT_TRUE(m_libs.calls.empty()) << "nothing to release";
}

TEST_F(TelvoraAppTest, LogFolderThatCannotBeMadeIsShown)
{
    // A file of that name keeps the folder from being made. The error is shown, but start-up still
    // succeeds.
    WriteBytes(m_tmp / "日志文件", "a file in the way");
    CTelvoraApp app(m_host, m_libs, m_app);
    EXPECT_TRUE(app.InitInstance(L""));
    EXPECT_EQ(m_host.errors, (std::vector<std::wstring>{L"错误:创建文件夹失败"}));
}

TEST_F(TelvoraAppTest, ReadsTheVersion)
{
    // The mark Ver is taken out wherever it stands and put at the end. It is removed in one pass:
    // VeVerr becomes Ver, and the added mark makes VerVer. A missing version element gives the
    // mark alone, while another root element, broken XML or no file gives empty text.
    const struct {
        const char* file;  // nullptr: no file
        const wchar_t* expected;
    } cases[] = {
        {"<config><software><version>Ver2.0.1</version></software></config>", L"2.0.1Ver"},
        {"<config><software><version>2.0.1</version></software></config>", L"2.0.1Ver"},
        {"<config><software><version>1.0Ver</version></software></config>", L"1.0Ver"},
        {"<config><software><version>VeVerr</version></software></config>", L"VerVer"},
        {"<config><software/></config>", L"Ver"},
        {"<other><software><version>1</version></software></other>", L""},
        {"<config><software><version>1", L""},
        {nullptr, L""},
    };
    for (const auto& c : cases) {
        // Removed before each case, so that the case without a file does not read the previous
        // one.
        std::filesystem::remove(m_tmp / "version.xml");
        if (c.file)
            WriteBytes(m_tmp / "version.xml", c.file);
        EXPECT_EQ(ReadAppVersion(m_app), c.expected) << (c.file ? c.file : "(no file)");
    }
    WriteBytes(m_tmp / "version.xml", "<config><software><version>Ver1.0.0</version></software></config>");
    CTelvoraApp app(m_host, m_libs, m_app);
    ASSERT_TRUE(app.InitInstance(L""));
    EXPECT_EQ(app.GetVersion(), L"1.0.0Ver");
}

// Accepts just the listed paths, compared exactly and relative to the update folder.
class CListVerifier : public IUpdateVerifier {
public:
    explicit CListVerifier(std::vector<std::wstring> ok) : m_ok(std::move(ok)) {}
    bool IsVerified(const std::wstring& rel) override
    {
        return std::find(m_ok.begin(), m_ok.end(), rel) != m_ok.end();
    }

private:
    std::vector<std::wstring> m_ok;
};

TEST_F(TelvoraAppTest, UnverifiedUpdateFilesAreNotInstalled)
{
    std::filesystem::create_directories(m_tmp / "TempInstall/a");
    WriteBytes(m_tmp / "TempInstall/a/b.dll", "new");
    WriteBytes(m_tmp / "TempInstall/a/evil.so", "bad");
    std::filesystem::create_directories(m_tmp / "a");
    WriteBytes(m_tmp / "a/b.dll", "old");
    {
        // Without a verifier no file counts as verified: the old library stays, the update keeps
        // waiting and the log says why.
        CTelvoraApp app(m_host, m_libs, m_app);
        ASSERT_TRUE(app.InitInstance(L""));
        EXPECT_EQ(ReadBytes(m_tmp / "a/b.dll"), "old");
        EXPECT_TRUE(std::filesystem::exists(m_tmp / "TempInstall/a/b.dll"));
        ASSERT_FALSE(m_host.logs.empty());
        EXPECT_NE(m_host.logs[0].find(L"not verified"), std::wstring::npos);
    }
    // Only one of the two waiting files is accepted, so the same start has to install one and
    // leave the other.
    CListVerifier verifier({L"a/b.dll"});
    CTelvoraApp app(m_host, m_libs, m_app, &verifier);
    ASSERT_TRUE(app.InitInstance(L""));
    EXPECT_EQ(ReadBytes(m_tmp / "a/b.dll"), "new");
    // An installed file is removed from the waiting folder, so the next start does not install it
    // again.
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "TempInstall/a/b.dll"));
    EXPECT_TRUE(std::filesystem::is_directory(m_tmp / "TempInstall/a")) << "the folder stays";
    EXPECT_TRUE(std::filesystem::exists(m_tmp / "TempInstall/a/evil.so")) << "unverified: kept, not installed";
    EXPECT_FALSE(std::filesystem::exists(m_tmp / "a/evil.so"));
}

TEST_F(TelvoraAppTest, UpdateFileThatCannotBeCopiedIsKept)
{
    std::filesystem::create_directories(m_tmp / "TempInstall");
    WriteBytes(m_tmp / "TempInstall/lib.so", "new");
    // A folder where the file should go: the copy fails.
    std::filesystem::create_directories(m_tmp / "lib.so");
    CListVerifier verifier({L"lib.so"});
    CTelvoraApp app(m_host, m_libs, m_app, &verifier);
    ASSERT_TRUE(app.InitInstance(L""));
    // The waiting file is given up only after a successful copy. A failed copy does not stop
    // start-up either.
    EXPECT_EQ(ReadBytes(m_tmp / "TempInstall/lib.so"), "new");
}

TEST_F(TelvoraAppTest, FilesOfTheWindowsFolderGoNowhere)
{
    std::filesystem::create_directories(m_tmp / "windows/sub");
    WriteBytes(m_tmp / "windows/x.dll", "x");
    WriteBytes(m_tmp / "windows/sub/y.dll", "y");
    CTelvoraApp app(m_host, m_libs, m_app);
    // Called without InitInstance. It reports success although it copies nothing, and writes one
    // log line for the two files together.
    EXPECT_TRUE(app.CopyWindowsFiles());
    EXPECT_TRUE(std::filesystem::exists(m_tmp / "windows/x.dll"));
    EXPECT_TRUE(std::filesystem::exists(m_tmp / "windows/sub/y.dll"));
    ASSERT_EQ(m_host.logs.size(), 1u);
    EXPECT_NE(m_host.logs[0].find(L"system folder"), std::wstring::npos);
}

}  // namespace
