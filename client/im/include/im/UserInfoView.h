#pragma once
// IUserInfoView: the user-information dialog (dialog 275) as the session
// manager keeps it: made on first use through the factory the main window
// gives, filled for every profile asked for, handed the server's remark
// answers, and closed at logout. The dialog says when it goes (the user
// closed it) so that the next request makes a new one.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>

#include "base/CmdPacket.h"
#include "interfaces/UserInfo.h"

class IUserInfoView {
public:
    // Shows the record on the four pages; the selected tab stays.
    virtual void ShowUser(const tagUserInfo& user) = 0;
    // A "GET_MEMO" answer for the remark page.
    virtual void OnMemo(std::uint32_t userid, const CCmdPacket& packet) = 0;
    // Destroys the window; the closed callback is not called then.
    virtual void CloseView() = 0;

protected:
    ~IUserInfoView() = default;
};

// Makes the dialog; closed runs when the user closes it. Null: none made.
using UserInfoViewFactory = std::function<IUserInfoView*(std::function<void()> closed)>;
