// qov: the main program. The command line is handled before the window
// layer starts, so that a request handed to a running instance (or a line
// nobody accepts) ends the process without touching the display.
#include <wx/app.h>
#include <wx/msgdlg.h>

#include <cstdio>
#include <string>

#include "audioctrl/AudioIO.h"
#include "base/Paths.h"
#include "handover/Handover.h"
#include "paths/UserFolders.h"
#include "shell/OCXMsgWnd.h"
#include "shell/TelvoraApp.h"
#include "skin/SkinApi.h"
#include "videoctrl/VideoCapture.h"
#include "voiceengine/VoiceEngine.h"

namespace {

class CQovHost : public ITelvoraAppHost {
public:
    bool HandOverChat(const std::wstring& userIdText) override
    {
        return HandOverChatRequest(kvhandover::MainProgramSocketPath(), userIdText);
    }
    bool HandOverCast(int castId, int castKind) override
    {
        return HandOverCastRequest(kvhandover::MainProgramSocketPath(), castId, castKind);
    }
    void Log(const std::wstring& text) override
    {
        std::fprintf(stderr, "qov: %s\n", kvpath::Utf8FromWide(text).c_str());
    }
    void ShowError(const std::wstring& text, const std::wstring& caption) override
    {
        Log(caption + L": " + text);
        if (m_uiReady)
            wxMessageBox(wxString(text), wxString(caption), wxOK | wxICON_ERROR);
    }
    bool CreateMainWindow() override
    {
        // The main window is not part of the program yet.
        Log(L"no main window in this build; ending");
        return false;
    }
    void DestroyMainWindow() override {}

    void SetUiReady() { m_uiReady = true; }

private:
    bool m_uiReady = false;
};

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
        m_host.SetUiReady();
        if (!m_app.StartUp()) {
            m_app.ExitInstance();
            return false;
        }
        return true;
    }
    int OnExit() override
    {
        m_app.ExitInstance();
        return wxApp::OnExit();
    }

private:
    CTelvoraApp& m_app;
    CQovHost& m_host;
};

}  // namespace

int main(int argc, char** argv)
{
    // Links arrive as one argument; several are joined as the one command
    // line the forms are written for.
    std::wstring commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += L' ';
        commandLine += kvpath::WideFromUtf8(argv[i]);
    }
    CQovHost host;
    CQovLibraries libraries;
    CTelvoraApp app(host, libraries, GetAplicationPath());
    if (!app.HandleCommandLine(commandLine))
        return 0;
    wxApp::SetInstance(new CQovWxApp(app, host));
    return wxEntry(argc, argv);
}
