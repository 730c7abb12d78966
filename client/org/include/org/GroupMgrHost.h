#pragma once
// IGroupMgrHost: what the work-group manager needs of the main program: the
// session's server client, the own user id, the program's log, the
// work-group tree it fills and the bulletin window it hands the group
// bulletins to. The main window's adapter implements it; tests pass their
// own.
//
// Threads: the manager calls every operation on the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/GroupRecords.h"
#include "interfaces/IMRecords.h"

class IKVMTC2S;

class IGroupMgrHost {
public:
    // Null while no session exists.
    virtual IKVMTC2S* GetServerClient() = 0;
    virtual std::uint32_t GetLocalUserID() = 0;
    virtual void Log(const std::wstring& line) = 0;
    // The work-group tree: every group and member the manager holds, in the
    // order they first arrived, after each change.
    virtual void ShowGroupTree(const std::vector<tagGROUP_ITEM>& groups,
                               const std::vector<tagGROUP_MEMBER_ITEM>& members) = 0;
    // A join request or the answer to one, for the bulletin window.
    virtual void ShowGroupBulletin(const tagBULLETIN_ITEM& item) = 0;

protected:
    ~IGroupMgrHost() = default;
};
