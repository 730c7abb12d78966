#pragma once
// The main window against the stand-in servers in this process, on a real
// X server (Xvfb under ./test.sh): the wx loop is the user-interface loop,
// the settings file is written into a fresh application folder, and the
// host records what the window asks of the program around it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>
#include <wx/wizard.h>

#include "RecordingDlgMsg.h"
#include "TempFolder.h"
#include "paths/UserFolders.h"
#include "shell/DlgLogin.h"
#include "shell/TelvoraApp.h"
#include "shell/TelvoraDlg.h"
#include "skin/SkinApi.h"
#include "skin/SkinStore.h"
#include "standin/StandinHarness.h"
#include "ui/ControlTable.h"
#include "ui/WxThreadLoop.h"
#include "uibase/TreePropSheet.h"
#include "uitest/DisplayTest.h"

// What the modal window that came up was: its title and, for the options
// sheet, the page it showed and its number of pages. The watcher ends the
// window as soon as its loop runs.
struct CModalSeen {
    std::wstring title;
    int page = -1;
    int pages = 0;
    int count = 0;
};

// Ends the first modal window (the options sheet or a skinned dialog) once
// it is up, noting it in seen; the modal loop runs the posted tries. Gives
// up after a few hundred of them.
inline void CloseModalWhenUp(CModalSeen& seen, int tries = 400)
{
    for (wxWindow* w : wxTopLevelWindows) {
        if (auto* sheet = dynamic_cast<TreePropSheet::CTreePropSheet*>(w); sheet && sheet->IsModal()) {
            seen = {sheet->GetTitle().ToStdWstring(), sheet->GetActiveIndex(), sheet->GetPageCount(), seen.count + 1};
            sheet->EndModal(wxID_CANCEL);
            return;
        }
        if (auto* wizard = dynamic_cast<wxWizard*>(w); wizard && wizard->IsModal()) {
            seen = {wizard->GetTitle().ToStdWstring(), -1, 0, seen.count + 1};
            wizard->EndModal(wxID_CANCEL);
            return;
        }
        if (auto* top = dynamic_cast<CTopLevelWindow*>(w); top && top->IsModalRunning()) {
            seen = {top->GetTitle().ToStdWstring(), -1, 0, seen.count + 1};
            top->EndDialog(IDCANCEL);
            return;
        }
    }
    if (tries > 0)
        wxTheApp->CallAfter([&seen, tries] {
            wxMilliSleep(5);
            CloseModalWhenUp(seen, tries - 1);
        });
}

// The names of this process's threads, for a failure message.
inline std::string ThreadNames()
{
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string n;
        std::getline(comm, n);
        names += n + " ";
    }
    return names;
}

// Threads of this process, not counting those GLib starts on first use of
// the desktop services and keeps for the life of the process.
inline int ThreadCount()
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(e.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name == "gmain" || name == "gdbus" || name.rfind("pool-", 0) == 0 || name == "dconf worker")
            continue;
        ++n;
    }
    return n;
}

// The GUI once per test program, with the skin and the user-interface loop;
// the display is the test's own under ctest (one test program on a display
// at a time), without a window manager, as the references were taken.
class CShellGuiEnvironment : public kvtest::GuiEnvironment {
public:
    CShellGuiEnvironment() : kvtest::GuiEnvironment(Options()) {}
    static IThreadLoop& Loop() { return *GetMainThreadLoop(); }

private:
    static kvtest::GuiOptions Options()
    {
        kvtest::GuiOptions o;
        o.programName = "shell_display_tests";
        o.startWindowManager = false;
        o.afterStart = [] {
            InitSkin();
            SkinStore().SetBaseFolder(kvpath::WideFromUtf8(KV_BIN_DIR "/"));
            s_loop = std::make_unique<CWxThreadLoop>();
            SetMainThreadLoop(s_loop.get());
        };
        o.beforeStop = [] {
            SetMainThreadLoop(nullptr);
            s_loop.reset();
            UnInitSkin();
        };
        return o;
    }
    static inline std::unique_ptr<CWxThreadLoop> s_loop;
};

class CTestShellHost : public ITelvoraAppHost, public ITelvoraDlgHost {
public:
    // ITelvoraAppHost.
    bool HandOverChat(const std::wstring&) override { return false; }
    bool HandOverCast(int, int) override { return false; }
    void ShowError(const std::wstring& text, const std::wstring& caption) override { ShowMessage(text, caption); }
    bool CreateMainWindow() override
    {
        wnd = CreateTelvoraDlg(*app, *this, CShellGuiEnvironment::Loop(), socketPath);
        return wnd != nullptr;
    }
    void DestroyMainWindow() override
    {
        if (wnd) {
            wnd->DestroyWindow();
            wnd = nullptr;
        }
    }

    // ITelvoraDlgHost; Log and StartProgram are also called on the network
    // thread.
    void Log(const std::wstring& text) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logs.push_back(text);
    }
    bool StartProgram(const std::wstring& path) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_programs.push_back(path);
        return true;
    }
    void Quit() override { ++quits; }
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override
    {
        messages.push_back(caption + L":" + text);
    }
    bool AskYesNo(const std::wstring& text, const std::wstring&) override
    {
        questions.push_back(text);
        return answer;
    }
    // Session windows that record what the contact manager hands them.
    IDlgMsg* CreateSessionWindow(IDlgMsgNotify& notify, const tagUserInfo& peer, const tagUserInfo& self,
                                 bool minimised) override
    {
        return windows.Make(notify, peer, self, minimised);
    }

    bool LogHas(const std::wstring& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& l : m_logs)
            if (l.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    int LogCount(const std::wstring& part) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const auto& l : m_logs)
            n += l.find(part) != std::wstring::npos ? 1 : 0;
        return n;
    }
    std::vector<std::wstring> Programs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_programs;
    }

    CTelvoraApp* app = nullptr;
    std::wstring socketPath;
    CTelvoraDlg* wnd = nullptr;
    CRecordingWindows windows;
    int quits = 0;
    bool answer = true;
    std::vector<std::wstring> messages;
    std::vector<std::wstring> questions;

private:
    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_logs;
    std::vector<std::wstring> m_programs;
};

class CNoLibraries : public IAppLibraries {
public:
    void InitVoiceEngine() override {}
    void InitAudioIO(bool) override {}
    void VideoCaptureDeviceInit(bool) override {}
    void InitSkin() override {}
    void UnInitVoiceEngine() override {}
    void UnInitSkin() override {}
    void UnInitAudioIO() override {}
    void VideoCaptureDeviceUninit() override {}
};

struct CDemoIni {
    std::string account = "alice";
    std::string password = "alice-demo";
    std::string domain = "demo";
    bool autoLogin = true;
    bool save = true;
    int reconnect = 1;
    // Further sections, written as they stand.
    std::string extra = {};
};

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness.Start()) << harness.LastError();
        folder = kvpath::WideFromUtf8(tmp.Path()) + L"/";
        std::ofstream(tmp / "version.xml")
            << "<?xml version=\"1.0\"?><config><software><version>Ver1.0.0</version></software></config>";
        // The message store the program ships beside it.
        std::filesystem::copy_file(KV_BIN_DIR "/tqa.db", tmp / "tqa.db");
        host.socketPath = kvpath::WideFromUtf8(tmp / "handover.sock");
    }
    void TearDown() override
    {
        if (app)
            app->ExitInstance();
        kvtest::WaitUntil(kvtest::Settled());
        harness.Stop();
    }

    void WriteIni(const CDemoIni& d)
    {
        std::ofstream ini(tmp / "VUVIVI.INI");
        ini << "[Login]\nServerIP=127.0.0.1\nServerPort=" << harness.NodePort() << "\nReconnectInterval=" << d.reconnect
            << "\nProxyType=0\nShowLog=1\n"
            << "[messenger_login]\nuserid_count=1\nuserid_0=" << d.account << "\nuserid_sel=" << d.account
            << "\nuserid_password=" << d.password << "\nuserid_domain=" << d.domain
            << "\nuserid_save=" << (d.save ? 1 : 0) << "\nauto_login=" << (d.autoLogin ? 1 : 0) << "\n"
            << d.extra;
    }
    // Runs the application's start-up, which makes the main window.
    bool StartClient(const std::wstring& commandLine = L"")
    {
        app = std::make_unique<CTelvoraApp>(host, libraries, folder);
        host.app = app.get();
        if (!commandLine.empty() && !app->HandleCommandLine(commandLine))
            return false;
        return app->StartUp() && host.wnd != nullptr;
    }
    // A demo account signed in with automatic login, its main window shown.
    void SignInWindowAs(const std::string& name)
    {
        WriteIni({.account = name, .password = CStandinHarness::Demo(name).password});
        ASSERT_TRUE(StartClient());
        ASSERT_TRUE(kvtest::WaitUntil([&] { return SignedIn() && Wnd().IsShown(); }));
    }
    CTelvoraDlg& Wnd() { return *host.wnd; }
    bool SignedIn() { return host.wnd && host.wnd->GetSessionState() == CTelvoraDlg::SESSION_LOGGED_IN; }
    std::string IniText()
    {
        std::ifstream in(tmp / "VUVIVI.INI");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    CTempFolder tmp;
    std::wstring folder;
    CStandinHarness harness;
    CTestShellHost host;
    CNoLibraries libraries;
    std::unique_ptr<CTelvoraApp> app;
};
