#pragma once
// CTelvoraApp: the application object of the main program. It reads the
// command line (handing a chat or broadcast request to a running instance),
// installs what the updater left, reads the program version, starts the
// device and skin libraries and has the main window made; at exit it
// releases them in a fixed order.
//
// It holds no window itself: what needs the window layer or another
// subsystem comes in through ITelvoraAppHost and IAppLibraries, so that a
// test can drive the whole start-up without a display.
//
// Threads: everything runs on the user-interface thread, before its loop
// starts (HandleCommandLine, StartUp) or after it ends (ExitInstance).
#include <cstdint>
#include <string>

#include "shell/LaunchParams.h"

// What start-up asks of the program around it.
class ITelvoraAppHost {
public:
    virtual ~ITelvoraAppHost() = default;
    // Hands a request to a running instance; true when one took it.
    virtual bool HandOverChat(const std::wstring& userIdText) = 0;
    virtual bool HandOverCast(int castId, int castKind) = 0;
    // A line for the program's log.
    virtual void Log(const std::wstring& text) = 0;
    // A message box.
    virtual void ShowError(const std::wstring& text, const std::wstring& caption) = 0;
    // Makes the main window (modeless); false when it cannot be made at all.
    virtual bool CreateMainWindow() = 0;
    // Destroys the main window if there is one (it logs out and releases
    // its plug-ins first).
    virtual void DestroyMainWindow() = 0;
};

// The device and skin libraries, called once each and in this order:
// InitVoiceEngine, InitAudioIO(false), VideoCaptureDeviceInit(true), InitSkin;
// at exit UnInitVoiceEngine, UnInitSkin, UnInitAudioIO,
// VideoCaptureDeviceUninit. Their results are not relied on.
class IAppLibraries {
public:
    virtual ~IAppLibraries() = default;
    virtual void InitVoiceEngine() = 0;
    virtual void InitAudioIO(bool flag) = 0;
    virtual void VideoCaptureDeviceInit(bool withCards) = 0;
    virtual void InitSkin() = 0;
    virtual void UnInitVoiceEngine() = 0;
    virtual void UnInitSkin() = 0;
    virtual void UnInitAudioIO() = 0;
    virtual void VideoCaptureDeviceUninit() = 0;
};

// Decides which files left by the updater may be installed. The updater
// checks what it downloads; until it marks a file as checked, nothing of it
// is installed.
class IUpdateVerifier {
public:
    virtual ~IUpdateVerifier() = default;
    // relativePath as below the "TempInstall" folder, with '/'.
    virtual bool IsVerified(const std::wstring& relativePath) = 0;
};

class CTelvoraApp {
public:
    // appFolder ends with '/' (GetAplicationPath); verifier may be null.
    CTelvoraApp(ITelvoraAppHost& host, IAppLibraries& libraries, std::wstring appFolder,
                IUpdateVerifier* verifier = nullptr);

    // Step 1 and then StartUp; false ends the program before any window.
    bool InitInstance(const std::wstring& commandLine);
    // Step 1: an empty line goes on; otherwise the chat request, the vodozad
    // link and the broadcast link are tried in that order and the first that
    // accepts lets start-up go on. False also when a request was handed to a
    // running instance.
    bool HandleCommandLine(const std::wstring& commandLine);
    // Steps after the command line: log folder, update files, system files,
    // version, libraries, main window.
    bool StartUp();
    int ExitInstance();

    bool HandleMsgCommandLine(const std::wstring& commandLine);
    bool HandleDomainCommandLine(const std::wstring& commandLine);
    bool HandleCastCommandLine(const std::wstring& commandLine);

    // Installs the verified files of "TempInstall"; the others stay where
    // they are, and so does a file that could not be copied.
    void InstallUpdateFiles();
    // The "windows" folder of the original program: made if missing; its
    // files are never copied into a system folder.
    bool CopyWindowsFiles();

    const std::wstring& GetAppFolder() const { return m_appFolder; }
    tagLAUNCH_PARAMS& GetLaunchParams() { return m_launch; }
    int GetStartMode() const { return m_startMode; }
    std::uint32_t GetHandoverUserId() const { return m_handoverUserId; }
    const std::wstring& GetVersion() const { return m_version; }
    bool IsServicePageOpened() const { return m_servicePageOpened; }
    void SetServicePageOpened() { m_servicePageOpened = true; }

private:
    ITelvoraAppHost& m_host;
    IAppLibraries& m_libraries;
    IUpdateVerifier* m_verifier;
    std::wstring m_appFolder;
    tagLAUNCH_PARAMS m_launch;
    int m_startMode = START_NORMAL;
    std::wstring m_version;
    std::uint32_t m_handoverUserId = 0;
    bool m_servicePageOpened = false;
    bool m_librariesStarted = false;
};

// The text of config/software/version in "version.xml" of the folder, "Ver"
// moved to its end (Ver1.2 and 1.2 both give 1.2Ver); empty when the file is
// missing or not XML.
std::wstring ReadAppVersion(const std::wstring& appFolder);
