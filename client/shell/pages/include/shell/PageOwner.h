#pragma once
// What the option pages and the shell's dialogs ask of the main window that
// owns them. The main window implements it (or hands an adapter over); the
// tests give their own, which records what the pages asked for.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <string>

#include "base/ThreadLoop.h"
#include "interfaces/UserInfo.h"
#include "shell/ShellSettings.h"

enum class PAGE_ICON { INFORMATION, WARNING };

class IShellPageOwner {
public:
    virtual ~IShellPageOwner() = default;

    // The main window's settings in memory; the pages edit them directly.
    virtual CShellSettings& Settings() = 0;
    // Writes the Login section of the settings file; false when it failed
    // (the settings' fault handler has told the user already).
    virtual bool SaveLoginSettings() = 0;
    // A message box over the page or dialog that asks.
    virtual void ShowMessage(const std::wstring& text, const std::wstring& caption, PAGE_ICON icon) = 0;
    // The task-bar notice of the main window.
    virtual void ShowTaskbarNotice(const std::wstring& text) = 0;
    // The user-interface thread's loop: the pages' timers and the posts of
    // the connection test go there.
    virtual IThreadLoop& Loop() = 0;
    // The program's title, the caption of the application's own message
    // boxes.
    virtual std::wstring AppTitle() const { return L"qov"; }

    // The own picture other users see; an empty path clears it. The message
    // manager copies the file into the user's picture store. False when it
    // refuses the file (a type other users cannot show, an unreadable or too
    // large file): the own picture stays as it was.
    virtual bool SetOwnPicture(const std::wstring& path) = 0;
    // Replaces the own user record with the registration record, sets the
    // connect mode to registration and connects.
    virtual void StartRegistration(const tagUserInfo& record) = 0;
    // Opens (or finds) the session window with the user and starts a video
    // call there.
    virtual void StartVideoCall(std::uint32_t userId) = 0;
};
