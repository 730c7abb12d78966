#pragma once
// CDepartMgrCImpl: the main program's department manager. It obtains the
// server client's department manager at login, asks for the top of the
// organisation, fetches a department's sub-departments and members when
// asked, and keeps the departments and members it hears of, which it hands
// to the host's department tree.
//
// Threads: every notification arrives on the network thread and only
// changes the lists under the lock; the tree is refreshed from the
// user-interface loop given at construction. Start, Stop and the fetches on
// the user-interface thread.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "base/ThreadLoop.h"
#include "interfaces/IDepartMgrC.h"
#include "org/DepartMgrHost.h"

class CDepartMgrCImpl : public IDepartMgrCNotify {
public:
    CDepartMgrCImpl(IDepartMgrHost& host, IThreadLoop& uiLoop);
    ~CDepartMgrCImpl() override = default;
    CDepartMgrCImpl(const CDepartMgrCImpl&) = delete;
    CDepartMgrCImpl& operator=(const CDepartMgrCImpl&) = delete;

    // At login: the server client's department manager and the top-level
    // departments. False without a server client or manager.
    bool Start();
    // At logout: releases the manager and empties the lists and the tree.
    void Stop();
    bool IsStarted() const { return m_mgr != nullptr; }
    // A department's sub-departments, and its members; nothing while
    // stopped.
    void FetchDepartItem(std::uint32_t departid);
    void FetchDepartMemberItem(std::uint32_t departid);
    // Where copies of the server's answers go besides the tree, on the
    // user-interface thread (the open chooser's organisation tree). Set
    // before Start.
    using DepartListener = std::function<void(const tagDEPART_ITEM&)>;
    using MemberListener = std::function<void(const tagDEPART_MEMBER_ITEM&)>;
    void SetAnswerListeners(DepartListener departs, MemberListener members);
    // Copies of the lists (any thread).
    std::vector<tagDEPART_ITEM> GetDeparts() const;
    std::vector<tagDEPART_MEMBER_ITEM> GetMembers(std::uint32_t departid) const;

    void OnDepartItem(tagDEPART_ITEM& item) override;
    void OnDepartMemberItem(tagDEPART_MEMBER_ITEM& item) override;
    // Every department that lists the user (the department id is not used).
    void OnDepartMemberStatus(std::uint32_t userid, std::uint8_t status, std::uint32_t departid) override;
    void OnDepartCommand(CCmdPacket&) override {}

private:
    // On the user-interface thread: the tree from copies of the lists.
    void ShowTree();

    IDepartMgrHost& m_host;
    IDepartMgrC* m_mgr = nullptr;
    mutable std::mutex m_lock;  // guards the lists and the flag
    bool m_active = false;      // between Start and Stop: records are kept
    std::vector<tagDEPART_ITEM> m_departs;
    std::vector<tagDEPART_MEMBER_ITEM> m_members;
    // One refresh of the tree for a burst of records: a list arrives as
    // many records within a few milliseconds.
    CCoalescedPost m_refresh;
    DepartListener m_departListener;
    MemberListener m_memberListener;
    // The answers' copies for the listeners; dropped with the manager.
    CLoopToken m_posts;
};
