/*
 * Stands in for the server connection so that tests can check what the host sends without a
 * network. Commands add a line to calls, and SendUserData and SendCmdPacket also copy their packet
 * into sent, so right after such a send the last entries of both lists belong together. The
 * address queries and GetFirstMCU answer from public fields that a test may set, and leave no
 * line. Nothing here calls back into a notify interface: a test that needs a server's answer has
 * to deliver it itself. Both lists only grow, so a test that wants a fresh start must clear them.
 */
#pragma once
// A server client that records what the host asks of it.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "interfaces/IKVMTC2S.h"

class CRecordingClient : public IKVMTC2S {
public:
    // One line for each recorded call, in order. A few calls add their ids or values after the
    // name, while the others record the bare name, so for those a test can tell that they happened
    // but not with what.
    std::vector<std::string> calls;
    // Copies taken at the moment of the call, so what the host does to its packet afterwards does
    // not show here.
    std::vector<CCmdPacket> sent;
    // Chooses between an empty and a filled first relay ring: while it is false, GetFirstMCU
    // returns -1 and mcu and mcuPort are not used.
    bool hasMcu = false;
    std::uint32_t mcu[3] = {0, 0, 0};
    std::uint16_t mcuPort = 0;
    std::string localText = "192.168.1.5";
    std::string natText = "203.0.113.9";
    std::uint32_t localIp = 0xC0A80105;
    std::uint32_t natIp = 0xCB007109;
    std::uint16_t localPort = 4000;
    std::uint16_t natPort = 5000;
    std::uint16_t natExtra = 3;
    bool upnp = true;

    // Compares the whole line, so a call recorded with its values is found only when they are
    // given too: "SendUserData 42" matches, "SendUserData" alone does not.
    bool Has(const std::string& call) const
    {
        for (const auto& c : calls)
            if (c == call)
                return true;
        return false;
    }

    // Reports success at once and opens nothing. No OnConnected follows from here.
    bool Connect(const std::string& /*host*/, std::uint16_t /*port*/, int /*proxyType*/, const char* /*proxyHost*/, std::uint16_t /*proxyPort*/, const char* /*proxyUser*/, const char* /*proxyPassword*/) override { calls.push_back("Connect"); return true; }
    // Only noted, the object is not deleted. The fixtures hold this client as a plain member, so
    // deleting it here would destroy it twice.
    void Release() override { calls.push_back("Release");  }
    void Login(const std::string& /*username*/, const std::string& /*password*/, const std::string& /*domain*/, const std::string& /*version*/, const std::string& /*random*/) override { calls.push_back("Login");  }
    void Register(const tagUserInfo& /*info*/) override { calls.push_back("Register");  }
    std::string GetLocalIPText() override { return localText; }
    std::string GetNATIPText() override { return natText; }
    std::uint32_t GetLocalIP() override { return localIp; }
    std::uint32_t GetNATIP() override { return natIp; }
    std::uint16_t GetLocalUDPPort() override { return localPort; }
    std::uint16_t GetNATPort() override { return natPort; }
    std::uint16_t GetNATExtra() override { return natExtra; }
    // The new address is recorded but natIp keeps its value, so a later GetNATIP still gives the
    // old one. Expected texts built after this call rely on that; SetNATPort treats natPort in the
    // same way.
    void SetNATIP(std::uint32_t ip) override { calls.push_back("SetNATIP " + std::to_string(ip)); }
    void SetNATPort(std::uint16_t port) override { calls.push_back("SetNATPort " + std::to_string(port)); }
    void UploadPicture(CCmdPacket& /*packet*/) override { calls.push_back("UploadPicture");  }
    void DeletePicture() override { calls.push_back("DeletePicture");  }
    void GetPicture(std::uint32_t /*userid*/, const std::string& /*imgmd5*/) override { calls.push_back("GetPicture");  }
    void AddVodozadMember(std::uint32_t /*vodozadid*/, std::uint32_t /*userid*/, std::uint8_t /*membertype*/) override { calls.push_back("AddVodozadMember");  }
    void GetVodozadList() override { calls.push_back("GetVodozadList");  }
    void AddVodozad(const tagVodozadBaseItem& /*item*/) override { calls.push_back("AddVodozad");  }
    void ModifyVodozad(const tagVodozadBaseItem& /*item*/) override { calls.push_back("ModifyVodozad");  }
    // Records the name alone. Unlike SendCmdPacket, it does not put the packet into sent, so a
    // test that counts sent will not see it.
    void SendPacket(CCmdPacket& /*packet*/) override { calls.push_back("SendPacket");  }
    // Clears the outputs and returns 7, while GetNextMCU2 returns 8. The two differ from each
    // other and from the 0 and -1 of GetFirstMCU, so a caller's result shows which call it came
    // from.
    int GetFirstMCU2(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override { ip0 = ip1 = ip2 = 0; port = 0; calls.push_back("GetFirstMCU2"); return 7; }
    int GetNextMCU2(int index, std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override { ip0 = ip1 = ip2 = 0; port = 0; calls.push_back("GetNextMCU2 " + std::to_string(index)); return 8; }
    // Returns 0 and fills in the address when there is a relay. On -1 the output parameters are
    // left untouched, so the caller must check the result before it reads them.
    int GetFirstMCU(std::uint32_t& ip0, std::uint32_t& ip1, std::uint32_t& ip2, std::uint16_t& port) override { if (!hasMcu) return -1; ip0 = mcu[0]; ip1 = mcu[1]; ip2 = mcu[2]; port = mcuPort; return 0; }
    // Returns 0 without writing the outputs, so a caller that walks on from the first relay reads
    // back whatever it put in them.
    int GetNextMCU(int /*index*/, std::uint32_t& /*ip0*/, std::uint32_t& /*ip1*/, std::uint32_t& /*ip2*/, std::uint16_t& /*port*/) override { calls.push_back("GetNextMCU"); return 0; }
    void SearchFriend(CCmdPacket& /*packet*/) override { calls.push_back("SearchFriend");  }
    void JoinVodozad(std::uint32_t /*vodozadid*/, const std::string& /*pass*/) override { calls.push_back("JoinVodozad");  }
    // Room first, inviter second: room 5 and inviter 9 give "AcceptInvitation 5 9".
    // RejectInvitation uses the same order.
    void AcceptInvitation(std::uint32_t vodozadid, std::uint32_t inviter) override { calls.push_back("AcceptInvitation " + std::to_string(vodozadid) + " " + std::to_string(inviter)); }
    void RejectInvitation(std::uint32_t vodozadid, std::uint32_t inviter) override { calls.push_back("RejectInvitation " + std::to_string(vodozadid) + " " + std::to_string(inviter)); }
    void DropVodozad(std::uint32_t /*vodozadid*/) override { calls.push_back("DropVodozad");  }
    void DropVodozadMember(std::uint32_t /*vodozadid*/, std::uint32_t /*userid*/) override { calls.push_back("DropVodozadMember");  }
    void ApplyJoinVodozad(std::uint32_t /*vodozadid*/, const std::string& /*username*/) override { calls.push_back("ApplyJoinVodozad");  }
    void AddFriend(std::uint32_t /*touid*/, std::uint32_t /*groupid*/, const std::string& /*message*/) override { calls.push_back("AddFriend");  }
    void AcceptFriend(std::uint32_t /*touid*/, const std::string& /*message*/, std::uint32_t /*groupid*/) override { calls.push_back("AcceptFriend");  }
    void RejectFriend(std::uint32_t /*touid*/, const std::string& /*message*/) override { calls.push_back("RejectFriend");  }
    void DeleteFriend(std::uint32_t /*touid*/) override { calls.push_back("DeleteFriend");  }
    void FetchFriendList() override { calls.push_back("FetchFriendList");  }
    void AddFriendGroup(const std::string& /*groupname*/) override { calls.push_back("AddFriendGroup");  }
    void FetchFriendGroupList() override { calls.push_back("FetchFriendGroupList");  }
    void DeleteFriendGroup(std::uint32_t /*groupid*/) override { calls.push_back("DeleteFriendGroup");  }
    void UpdateFriendGroup(std::uint32_t /*userid*/, std::uint32_t /*groupid*/) override { calls.push_back("UpdateFriendGroup");  }
    void PutAVCall(std::uint32_t /*touid*/) override { calls.push_back("PutAVCall");  }
    void AcceptAVCall(std::uint32_t /*touid*/) override { calls.push_back("AcceptAVCall");  }
    void RejectAVCall(std::uint32_t /*touid*/) override { calls.push_back("RejectAVCall");  }
    void HangupAVCall(std::uint32_t /*touid*/) override { calls.push_back("HangupAVCall");  }
    // The receiver goes into the line and the packet into sent, since the packet itself need not
    // name the user it is sent to.
    void SendUserData(std::uint32_t touid, CCmdPacket& packet) override { calls.push_back("SendUserData " + std::to_string(touid)); sent.push_back(packet); }
    void SendMessage(std::uint32_t /*touid*/, CCmdPacket& /*packet*/) override { calls.push_back("SendMessage");  }
    void SetTheme(const std::string& /*theme*/) override { calls.push_back("SetTheme");  }
    void UpdateUserStatus(std::uint8_t /*status*/) override { calls.push_back("UpdateUserStatus");  }
    void FetchLeaveWord() override { calls.push_back("FetchLeaveWord");  }
    void UpdateFriendGroupName(std::uint32_t /*groupid*/, const std::string& /*groupname*/) override { calls.push_back("UpdateFriendGroupName");  }
    void FetchBulletin() override { calls.push_back("FetchBulletin");  }
    void StopUser(std::uint32_t /*userid*/, bool /*stopping*/) override { calls.push_back("StopUser");  }
    void StrangerUser(std::uint32_t /*userid*/, bool /*stranger*/) override { calls.push_back("StrangerUser");  }
    void FriendUser(std::uint32_t /*userid*/, bool /*isFriend*/) override { calls.push_back("FriendUser");  }
    void UpdateNickName(std::uint32_t /*touid*/, const std::string& /*nickname*/) override { calls.push_back("UpdateNickName");  }
    void RequestAsk(std::uint32_t /*userid*/) override { calls.push_back("RequestAsk");  }
    void SetMemo(std::uint32_t /*touid*/, CCmdPacket& /*packet*/) override { calls.push_back("SetMemo");  }
    void GetMemo(std::uint32_t /*touid*/) override { calls.push_back("GetMemo");  }
    void AddTempFriend(std::uint32_t /*friendid*/) override { calls.push_back("AddTempFriend");  }
    // There is no group manager behind this client, so callers get null and have to cope with it.
    // GetDepartMgr does the same.
    IGroupMgrC* GetGroupMgr(IGroupMgrCNotify& /*notify*/) override { calls.push_back("GetGroupMgr"); return nullptr; }
    bool CreateTempVodozad(const std::string& /*vodozadname*/, std::list<std::uint32_t>& /*members*/) override { calls.push_back("CreateTempVodozad"); return true; }
    IDepartMgrC* GetDepartMgr(IDepartMgrCNotify& /*notify*/) override { calls.push_back("GetDepartMgr"); return nullptr; }
    void SendCmdPacket(CCmdPacket& packet) override { calls.push_back("SendCmdPacket"); sent.push_back(packet); }
    void AddP2PFile(CCmdPacket& /*packet*/) override { calls.push_back("AddP2PFile");  }
    void GetP2PFile(std::uint32_t /*searchid*/, std::uint32_t /*startrow*/) override { calls.push_back("GetP2PFile");  }
    void GetP2PSource(const std::string& /*filehash*/) override { calls.push_back("GetP2PSource");  }
    void DelP2PFile(CCmdPacket& /*packet*/) override { calls.push_back("DelP2PFile");  }
    void SearchP2PFile(CCmdPacket& /*packet*/) override { calls.push_back("SearchP2PFile");  }
    // The interface's state flag is answered from the upnp field.
    bool GetStateFlag() override { return upnp; }
    void AddP2PUser(CCmdPacket& /*packet*/) override { calls.push_back("AddP2PUser");  }
    void GetP2PDir(std::uint32_t /*searchid*/) override { calls.push_back("GetP2PDir");  }
    void GetP2PUser(const std::string& /*filehash*/) override { calls.push_back("GetP2PUser");  }
};
