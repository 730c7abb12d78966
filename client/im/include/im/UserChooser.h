#pragma once
// IUserChooser: the target-user chooser (dialog 337) as the session manager
// runs it. The manager makes one through the factory the main window gives
// it, runs it modally, and meanwhile hands it the department answers of the
// server for its organisation tree; Stop ends it as Cancel.
//
// Threads: user-interface thread only.
#include <functional>
#include <list>
#include <memory>

#include "interfaces/DepartRecords.h"
#include "interfaces/UserInfo.h"

class IUserChooser {
public:
    virtual ~IUserChooser() = default;
    // Modal. users comes in as the users to show as chosen; on true (the
    // user submitted) it holds the chosen users in the list's order, else it
    // is left empty.
    virtual bool Run(std::list<tagUserInfo>& users) = 0;
    // Ends a running chooser as Cancel once the loop gets to it.
    virtual void Close() = 0;
    // The server's answers to the organisation tree's requests.
    virtual void AddDepartItem(const tagDEPART_ITEM& item) = 0;
    virtual void AddDepartMember(const tagDEPART_MEMBER_ITEM& item) = 0;
};

// Makes a chooser; null when none can be made.
using UserChooserFactory = std::function<std::unique_ptr<IUserChooser>()>;
