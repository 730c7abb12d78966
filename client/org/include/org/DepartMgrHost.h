#pragma once
// IDepartMgrHost: what the department manager needs of the main program:
// the session's server client and the department tree it fills. The main
// window's adapter implements it; tests pass their own.
//
// Threads: the manager calls every operation on the user-interface thread.
#include <vector>

#include "interfaces/DepartRecords.h"

class IKVMTC2S;

class IDepartMgrHost {
public:
    // Null while no session exists.
    virtual IKVMTC2S* GetServerClient() = 0;
    // The department tree: every department and member the manager holds,
    // in the order they first arrived, after each change.
    virtual void ShowDepartTree(const std::vector<tagDEPART_ITEM>& departs,
                                const std::vector<tagDEPART_MEMBER_ITEM>& members) = 0;

protected:
    ~IDepartMgrHost() = default;
};
