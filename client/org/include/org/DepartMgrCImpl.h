#pragma once
// CDepartMgrCImpl: the main program's department manager, built with a
// pointer to the main window. This first form obtains the server client's
// department manager at login, asks for the top of the organisation and
// keeps the departments it hears of; the organisation tree comes with its
// subsystem.
//
// Threads: every notification arrives on the network thread and only
// touches the lists under the lock; Start and Stop on the user-interface
// thread.
#include <cstdint>
#include <mutex>
#include <vector>

#include "interfaces/IDepartMgrC.h"

class CTelvoraDlg;

class CDepartMgrCImpl : public IDepartMgrCNotify {
public:
    explicit CDepartMgrCImpl(CTelvoraDlg* mainWnd) : m_mainWnd(mainWnd) {}
    ~CDepartMgrCImpl() override = default;

    void Start();
    void Stop();
    bool IsStarted() const { return m_mgr != nullptr; }
    std::vector<tagDEPART_ITEM> GetDeparts() const;

    void OnDepartItem(tagDEPART_ITEM& item) override;
    void OnDepartMemberItem(tagDEPART_MEMBER_ITEM&) override {}
    void OnDepartMemberStatus(std::uint32_t, std::uint8_t, std::uint32_t) override {}
    void OnDepartCommand(CCmdPacket&) override {}

private:
    CTelvoraDlg* m_mainWnd;
    IDepartMgrC* m_mgr = nullptr;
    mutable std::mutex m_lock;
    std::vector<tagDEPART_ITEM> m_departs;
};
