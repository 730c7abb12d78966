#pragma once
// IIMHost: what the IM session manager needs of the main program: the
// session's server client, the own record, the automatic replies, the
// options sheet, the status image lists, the main program's friend list,
// the tab bar, the open vodozad, the bulletin window, the windows it shows after
// login, the message sound and the program's log. The main window's adapter
// implements it; tests pass their own.
//
// Threads: the manager calls every operation on the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/IMRecords.h"
#include "interfaces/UserInfo.h"

class CImageList;
class IKVMTC2S;

class IIMHost {
public:
    // Null while no session exists.
    virtual IKVMTC2S* GetServerClient() = 0;
    // The signed-in user's record; its status is the own presence.
    virtual const tagUserInfo& GetLocalUser() = 0;
    // The server reported a new own presence, theme or location: stored in
    // the own record, the title panel follows.
    virtual void SetLocalStatus(std::uint8_t status) = 0;
    virtual void SetLocalTheme(const std::string& theme) = 0;
    virtual void SetLocalLocation(const std::string& location) = 0;
    // The application folder, ending with '/'.
    virtual std::wstring GetAppFolder() = 0;
    // The index-th (from 0) automatic reply; empty when there is none.
    virtual std::wstring GetAutoReplyText(int index) = 0;
    // The options sheet, opened on that page (from 0).
    virtual void ShowOptionsPage(int page) = 0;
    // The title panel shows that file as the own picture; an empty path
    // shows the default one.
    virtual void ShowOwnPicture(const std::wstring& path) = 0;
    // The status pictures of 16 x 16 and 32 x 32; null while there are none.
    virtual CImageList* GetSmallImageList() = 0;
    virtual CImageList* GetLargeImageList() = 0;
    // The main program's own friend list lost a friend, or all of them.
    virtual void RemoveFromFriendList(std::uint32_t userid) = 0;
    virtual void ClearFriendList() = 0;
    // A member's picture file changed: the open vodozad shows it.
    virtual void UpdateMemberPicture(std::uint32_t userid, const std::wstring& path) = 0;
    // A tab definition of the server for the main window's tab bar.
    virtual void AddTabItem(const tagTAB_ITEM& item) = 0;
    // The bulletin window, made at login and destroyed at logout.
    virtual void CreateBulletinWindow() = 0;
    virtual void DestroyBulletinWindow() = 0;
    // After login: the login panel goes, the friends panel shows, and the
    // main window shows unless it is kept hidden in the tray.
    virtual void HideLoginWindow() = 0;
    virtual void ShowUserPanel() = 0;
    virtual bool IsHiddenToTray() = 0;
    virtual void ShowMainWindow() = 0;
    // Plays a sound file once without waiting for it.
    virtual void PlayMessageSound(const std::wstring& path) = 0;
    // Whether a vodozad room the server makes could be shown in a window.
    virtual bool CanOpenVodozadRoom() = 0;
    // A short notice at the task bar, for what the program does not do yet.
    virtual void ShowNotice(const std::wstring& text) = 0;
    virtual void Log(const std::wstring& line) = 0;

protected:
    ~IIMHost() = default;
};
