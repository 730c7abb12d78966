#pragma once
// IMsgHistory: the message-history window as the IM session manager owns
// it. The object lives as long as the manager; its window exists from an
// opening until the user closes it or the manager stops, and each opening
// builds the panes and the contact tree again.
//
// Threads: user-interface thread only.
#include <cstdint>
#include <functional>
#include <memory>

#include "interfaces/GroupRecords.h"

class IMsgHistory {
public:
    virtual ~IMsgHistory() = default;
    // Open the window when it is not there, show the contact's conversation
    // (nothing new for a user who is no contact) or the work group's lines,
    // and show the window.
    virtual void ShowUserHistory(std::uint32_t userid) = 0;
    virtual void ShowGroupHistory(const tagGROUP_ITEM& group) = 0;
    // The server ended the friendship: the contact's node goes and the list
    // forgets the contact's lines. The stored lines go only when the own
    // user asked for the deletion from the window's tree.
    virtual void RemoveContact(std::uint32_t userid) = 0;
    virtual bool IsWindowOpen() const = 0;
    virtual void DestroyWindow() = 0;
};

using MsgHistoryFactory = std::function<std::unique_ptr<IMsgHistory>()>;
