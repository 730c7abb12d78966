#pragma once
// A target-user chooser for tests of the session manager and its panels:
// it answers with what the test set and notes what the manager handed it.
//
// Threads: the manager's user-interface thread.
#include <functional>
#include <list>

#include "im/UserChooser.h"

// A chooser that answers with what the test set, and notes what the
// manager handed it.
class CScriptedChooser : public IUserChooser {
public:
    struct Script {
        bool submit = true;
        std::list<tagUserInfo> answer;  // the chosen users
        std::list<tagUserInfo> offered;
        int runs = 0;
        int closes = 0;
        int departs = 0;
        int members = 0;
        // Runs inside the modal loop.
        std::function<void()> whileOpen;
    };
    explicit CScriptedChooser(Script& s) : m_s(s) {}
    bool Run(std::list<tagUserInfo>& users) override
    {
        ++m_s.runs;
        m_s.offered = users;
        users.clear();
        m_closed = false;
        if (m_s.whileOpen)
            m_s.whileOpen();
        if (m_closed || !m_s.submit)
            return false;
        users = m_s.answer;
        return true;
    }
    void Close() override
    {
        ++m_s.closes;
        m_closed = true;
    }
    void AddDepartItem(const tagDEPART_ITEM&) override { ++m_s.departs; }
    void AddDepartMember(const tagDEPART_MEMBER_ITEM&) override { ++m_s.members; }

private:
    Script& m_s;
    bool m_closed = false;
};
