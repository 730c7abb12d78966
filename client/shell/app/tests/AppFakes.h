/*
 * Replaces the host and the libraries with recorders: calls are appended to vectors, and answers
 * come from public flags that a test sets beforehand. Order and arguments can so be checked
 * without windows or devices.
 */
#pragma once
// Stand-ins for what the application object asks of the program around it.
#include <string>
#include <utility>
#include <vector>

#include "paths/UserFolders.h"
#include "shell/TelvoraApp.h"

class CFakeHost : public ITelvoraAppHost {
public:
    bool HandOverChat(const std::wstring& userIdText) override
    {
        // Recorded before answering, so a request that no running instance takes is seen as well.
        chatHandOvers.push_back(userIdText);
        return running;
    }
    bool HandOverCast(int castId, int castKind) override
    {
        castHandOvers.emplace_back(castId, castKind);
        return running;
    }
    void Log(const std::wstring& text) override { logs.push_back(text); }
    void ShowError(const std::wstring& text, const std::wstring& caption) override
    {
        errors.push_back(caption + L":" + text);
    }
    bool CreateMainWindow() override
    {
        events->push_back("CreateMainWindow");
        return canCreateWindow;
    }
    void DestroyMainWindow() override { events->push_back("DestroyMainWindow"); }

    // The answer to both kinds of hand-over: true plays an instance that takes the request.
    bool running = false;
    bool canCreateWindow = true;
    std::vector<std::wstring> chatHandOvers;
    std::vector<std::pair<int, int>> castHandOvers;
    std::vector<std::wstring> logs;
    std::vector<std::wstring> errors;
    std::vector<std::string> ownEvents;
    // Can be pointed at CFakeLibraries::calls to get window and library calls in one sequence; the
    // target must outlive the host. A copied host would still write into the vector of the first.
    std::vector<std::string>* events = &ownEvents;
};

class CFakeLibraries : public IAppLibraries {
public:
    void InitVoiceEngine() override { calls.push_back("InitVoiceEngine"); }
    // The flag becomes part of the recorded text, so comparing the list checks the argument too.
    void InitAudioIO(bool flag) override { calls.push_back(flag ? "InitAudioIO(true)" : "InitAudioIO(false)"); }
    void VideoCaptureDeviceInit(bool withCards) override
    {
        calls.push_back(withCards ? "VideoCaptureDeviceInit(true)" : "VideoCaptureDeviceInit(false)");
    }
    void InitSkin() override { calls.push_back("InitSkin"); }
    void UnInitVoiceEngine() override { calls.push_back("UnInitVoiceEngine"); }
    void UnInitSkin() override { calls.push_back("UnInitSkin"); }
    void UnInitAudioIO() override { calls.push_back("UnInitAudioIO"); }
    void VideoCaptureDeviceUninit() override { calls.push_back("VideoCaptureDeviceUninit"); }

    std::vector<std::string> calls;
};
