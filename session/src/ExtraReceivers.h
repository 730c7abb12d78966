#pragma once
// The extra receivers of a session: colleagues that the next chat line,
// office file or voice mail goes to besides the peer. CMultiUserChoice is
// the colleague tree of the choice dialog (friend groups with their
// contacts, the peer never among them, a group's check copied to its
// colleagues); CReceiverList is the list the receivers' pane shows.
//
// User-interface thread.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "interfaces/IDlgMsg.h"

// A receiver's shown name: the nickname, else the user name (ANSI).
std::string ReceiverName(const tagUserInfo& user);

class CMultiUserChoice {
public:
    struct tagContact {
        tagContactTreeUser record;
        bool checked = false;
    };
    struct tagGroup {
        std::uint32_t groupid = 0;
        std::string name;
        std::vector<tagContact> contacts;
    };

    // Every group of the host's tree and each of its contacts but the peer.
    void Fill(const IContactTree* tree, std::uint32_t peerId);
    // A group of that id has its name updated, else one is added at the end.
    void AddGroup(std::uint32_t groupid, const std::string& name);
    // Added at the end of its group; nothing without the group.
    void AddUser(const tagContactTreeUser& record);
    void CheckUser(std::uint32_t userid, bool on = true);
    // The group's check goes to each of its colleagues.
    void CheckGroup(std::uint32_t groupid, bool on);
    // The checked colleagues, group by group in tree order.
    std::list<tagUserInfo> GetCheckedUsers() const;
    const std::vector<tagGroup>& Groups() const { return m_groups; }

private:
    tagGroup* FindGroup(std::uint32_t groupid);
    std::vector<tagGroup> m_groups;
};

class CReceiverList {
public:
    // Replaces the list with the records of users, which is left empty.
    void SetReceivers(std::list<tagUserInfo>& users);
    std::vector<std::uint32_t> GetReceiverIds() const;
    const std::vector<tagUserInfo>& GetReceivers() const { return m_receivers; }
    bool Empty() const { return m_receivers.empty(); }

private:
    std::vector<tagUserInfo> m_receivers;
};
