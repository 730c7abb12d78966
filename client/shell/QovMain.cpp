// qov: the main program. The command line is handled before the window
// layer starts, so that a request handed to a running instance (or a line
// nobody accepts) ends the process without touching the display.
#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "interfaces/AudioCtrl.h"
#include "base/Paths.h"
#include "handover/Handover.h"
#include "paths/UserFolders.h"
#include "process/Process.h"
#include "shell/OCXMsgWnd.h"
#include "shell/TelvoraApp.h"
#include "shell/TelvoraDlg.h"
#include "ui/WxThreadLoop.h"
#include "skin/SkinApi.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/VoiceEngine.h"

namespace {

// Set by SIGINT and SIGTERM: the program then ends as its exit command ends
// it, logging out first.
std::atomic<bool> g_stopRequested{false};

// Does no more than set the atomic flag, as little else is permitted inside a signal handler; the
// timer started in CQovWxApp::OnInit acts on it.
void OnStopSignal(int)
{
    g_stopRequested = true;
}

// One object is host to both the application and its main window, and it is in use before
// wxWidgets runs. Until SetUiReady is called, messages go to stderr only, AskYesNo answers false
// and CreateMainWindow fails.
class CQovHost : public ITelvoraAppHost, public ITelvoraDlgHost {
public:
    bool HandOverChat(const std::wstring& userIdText) override
    {
        // CreateMainWindow gives the same socket path to the main window, so both ends of a
        // handover agree on it.
        return HandOverChatRequest(kvhandover::MainProgramSocketPath(), userIdText);
    }
    bool HandOverCast(int castId, int castKind) override
    {
        return HandOverCastRequest(kvhandover::MainProgramSocketPath(), castId, castKind);
    }
    void Log(const std::wstring& text) override
    {
        char stamp[16] = "";
        const std::time_t now = std::time(nullptr);
        // localtime_r fills this local struct, so threads that log at once share no buffer. If it
        // fails, the stamp stays empty and the line is still written.
        std::tm local{};
        if (localtime_r(&now, &local))
            std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
        std::fprintf(stderr, "qov %s: %s\n", stamp, kvpath::Utf8FromWide(text).c_str());
        std::fflush(stderr);
    }
    void ShowError(const std::wstring& text, const std::wstring& caption) override
    {
        Log(caption + L": " + text);
        if (m_uiReady)
            wxMessageBox(wxString(text), wxString(caption), wxOK | wxICON_ERROR);
    }
    bool CreateMainWindow() override
    {
        if (!m_app || !m_loop)
            return false;
        m_mainWnd = CreateTelvoraDlg(*m_app, *this, *m_loop, kvhandover::MainProgramSocketPath());
        return m_mainWnd != nullptr;
    }
    void DestroyMainWindow() override
    {
        if (m_mainWnd) {
            m_mainWnd->DestroyWindow();
            // Cleared so that a second call does nothing and MainWindow answers null.
            m_mainWnd = nullptr;
        }
    }

    // ITelvoraDlgHost.
    bool StartProgram(const std::wstring& path) override
    {
        Log(L"starting " + path);
        return kvproc::StartProgram(path, {});
    }
    void Quit() override
    {
        // This only asks the main loop to end; the cleanup follows in CQovWxApp::OnExit.
        if (wxTheApp)
            wxTheApp->ExitMainLoop();
    }
    void ShowMessage(const std::wstring& text, const std::wstring& caption) override
    {
        Log(caption + L": " + text);
        if (m_uiReady)
            wxMessageBox(wxString(text), wxString(caption), wxOK | wxICON_INFORMATION);
    }
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override
    {
        Log(caption + L": " + text);
        // With no window layer nobody can be asked, which counts as a no.
        return m_uiReady && wxMessageBox(wxString(text), wxString(caption), wxYES_NO | wxICON_QUESTION) == wxYES;
    }

    void SetUiReady(CTelvoraApp& app, IThreadLoop& loop)
    {
        m_uiReady = true;
        // Both pointers are borrowed: the application lives in main, the loop in CQovWxApp.
        m_app = &app;
        m_loop = &loop;
    }
    CTelvoraDlg* MainWindow() const { return m_mainWnd; }

private:
    bool m_uiReady = false;
    CTelvoraApp* m_app = nullptr;
    IThreadLoop* m_loop = nullptr;
    CTelvoraDlg* m_mainWnd = nullptr;
};

// Passes each call on to the global function of the same name. The leading :: is essential, since
// without it a method would call itself.
class CQovLibraries : public IAppLibraries {
public:
    void InitVoiceEngine() override { ::InitVoiceEngine(); }
    void InitAudioIO(bool flag) override { ::InitAudioIO(flag); }
    void VideoCaptureDeviceInit(bool withCards) override { ::VideoCaptureDeviceInit(withCards); }
    void InitSkin() override { ::InitSkin(); }
    void UnInitVoiceEngine() override { ::UnInitVoiceEngine(); }
    void UnInitSkin() override { ::UnInitSkin(); }
    void UnInitAudioIO() override { ::UnInitAudioIO(); }
    void VideoCaptureDeviceUninit() override { ::VideoCaptureDeviceUninit(); }
};

class CQovWxApp : public wxApp {
public:
    CQovWxApp(CTelvoraApp& app, CQovHost& host) : m_app(app), m_host(host) {}

    bool OnInit() override
    {
        m_loop = std::make_unique<CWxThreadLoop>();
        SetMainThreadLoop(m_loop.get());
        // Has to come before StartUp, because CreateMainWindow refuses while the host has no
        // application and loop.
        m_host.SetUiReady(m_app, *m_loop);
        if (!m_app.StartUp()) {
            // wxWidgets does not call OnExit after a failed OnInit, so the application is ended
            // here; m_failed guards against ending it twice.
            m_app.ExitInstance();
            m_failed = true;
            return false;
        }
        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);
        m_signalPoll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            // exchange reads and clears the flag in one step, so one signal is not acted on again
            // at the next tick.
            if (g_stopRequested.exchange(false))
                if (CTelvoraDlg* wnd = m_host.MainWindow())
                    wnd->ExitApplication();
        });
        // In milliseconds: a signal waits up to about a fifth of a second while the loop runs.
        m_signalPoll.Start(200);
        return true;
    }
    int OnExit() override
    {
        // Stopped first, so that no tick reaches the main window while the application is being
        // taken down.
        m_signalPoll.Stop();
        if (!m_failed)
            m_app.ExitInstance();
        // The registered pointer is withdrawn before the loop it refers to is destroyed.
        SetMainThreadLoop(nullptr);
        m_loop.reset();
        return wxApp::OnExit();
    }

private:
    CTelvoraApp& m_app;
    CQovHost& m_host;
    std::unique_ptr<CWxThreadLoop> m_loop;
    wxTimer m_signalPoll;
    bool m_failed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    // Links arrive as one argument; several are joined as the one command
    // line the forms are written for.
    std::wstring commandLine;
    // Starts at 1 to leave out the program name. Arguments "a" and "b" give "a b", and no
    // arguments give an empty line.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += L' ';
        commandLine += kvpath::WideFromUtf8(argv[i]);
    }
    // These objects stay on main's stack until wxEntry returns, which CQovWxApp relies on, as it
    // holds references to app and host.
    CQovHost host;
    CQovLibraries libraries;
    CTelvoraApp app(host, libraries, GetAplicationPath());
    if (!app.HandleCommandLine(commandLine))
        return 0;
    // wxWidgets takes ownership of this object and deletes it. It must be set before wxEntry,
    // which otherwise looks for a registered way to create the application, and none is declared
    // here.
    wxApp::SetInstance(new CQovWxApp(app, host));
    return wxEntry(argc, argv);
}
