/*
 * Gives the tests a host for session windows that can be built without a server or a main window.
 * The base class answers every request at once with a refusal or an empty result, so a window
 * under test meets no data it did not bring itself. A derived host overrides only the calls its
 * test follows; the recording one turns three of them into lines of text in a shared list, in the
 * order they came. A helper builds the user records that such windows are constructed with.
 */
#pragma once
// A host of session windows that answers nothing: the tests' hosts derive
// from it and override what they look at.
#include <vector>

#include "base/TextConv.h"
#include "interfaces/IDlgMsg.h"

// Overrides that return nothing drop their arguments, packets included. Those with reference
// parameters leave them untouched, so a caller has to look at the returned value before it reads
// them.
class NullDlgMsgNotify : public IDlgMsgNotify {
public:
    virtual ~NullDlgMsgNotify() = default;

    bool PutVideoCall(std::uint32_t) override { return false; }
    bool HangupVideoCall(std::uint32_t) override { return false; }
    void AcceptVideoCall(std::uint32_t) override {}
    void RejectVideoCall(std::uint32_t) override {}
    void SendPeerPacket(std::uint32_t, CCmdPacket&) override {}
    void CloseDlgMsg(std::uint32_t) override {}
    int GetProxyType() override { return 0; }
    void GetProxyInfo(std::string&, std::uint16_t&, std::string&, std::string&) override {}
    // The three modes are the calls here that answer with something other than zero, empty or a
    // refusal; a test that depends on the way of transport overrides them.
    int GetAudioTransMode() override { return 2; }
    int GetVideoTransMode() override { return 2; }
    int GetDataTransMode() override { return 2; }
    // -1 ends a walk over the list before its first entry, and the next-calls answer the same, so
    // a loop over these servers never runs its body.
    int GetFirstRecvMCU(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    int GetNextRecvMCU(int, std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    int GetFirstSendMCU(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    int GetNextSendMCU(int, std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    void SendChatMessage(std::uint32_t, CCmdPacket&) override {}
    bool SendFileOffer(std::uint32_t, CCmdPacket&) override { return false; }
    bool SendFileAccept(std::uint32_t, CCmdPacket&) override { return false; }
    bool SendFileReject(std::uint32_t, CCmdPacket&) override { return false; }
    bool SendFileStop(std::uint32_t, CCmdPacket&) override { return false; }
    std::wstring GetReceiveFileFolder() override { return {}; }
    bool SendDataOffer(std::uint32_t, CCmdPacket&) override { return false; }
    bool SendDataStop(std::uint32_t, CCmdPacket&) override { return false; }
    std::wstring GetUserImage(std::uint32_t) override { return {}; }
    std::wstring RequestUserImage(std::uint32_t) override { return {}; }
    bool PutAudioCall(std::uint32_t) override { return false; }
    bool HangupAudioCall(std::uint32_t) override { return false; }
    void AcceptAudioCall(std::uint32_t) override {}
    void RejectAudioCall(std::uint32_t) override {}
    bool SaveMessages(std::uint32_t, std::list<std::uint32_t>&, const std::string&, const std::string&,
                      const std::string&, int, int, int) override
    {
        // Reports that nothing was stored; a test that needs a saved message has to override this.
        return false;
    }
    bool SaveMessage(std::uint32_t, std::uint32_t, const std::string&, const std::string&, const std::string&, int, int,
                     int) override
    {
        return false;
    }
    void ShowMessageHistory(std::uint32_t) override {}
    // Null, like the image lists below: a window that asks for them has to cope with having none.
    const IContactTree* GetContactTree() override { return nullptr; }
    std::uint8_t GetUserStatus(std::uint32_t) override { return 0; }
    void ShowUserInfo(tagUserInfo&) override {}
    bool LoadRecentMessages(std::uint32_t, std::list<tagMsgRecord>&, int) override { return false; }
    void ShowSettings() override {}
    void CreateTempVodozad(const std::string&, std::list<tagUserInfo>&) override {}
    void ShowPeerShare(std::uint32_t) override {}
    void SendServerCommand(CCmdPacket&) override {}
    CImageList* GetLargeImageList() override { return nullptr; }
    CImageList* GetSmallImageList() override { return nullptr; }
    void ShowUserFileMgr() override {}
    std::wstring GetFileCacheFolder() override { return {}; }
    std::wstring GetRecordFolder() override { return {}; }
    CImageList* GetFileIconList() override { return nullptr; }
    CImageList* GetLargeFileIconList() override { return nullptr; }
    // -1 is no index into an icon list, which fits the null lists above.
    int GetFileIconIndex(const std::wstring&, bool) override { return -1; }
    void UpdateContactTime(std::uint32_t) override {}
    std::string GetNatIP() override { return {}; }
};

// Notes what the session window's commands ask of the host.
class RecordingDlgMsgNotify : public NullDlgMsgNotify {
public:
    // The line is the command's word, a blank and the number, so user 7 gives \"history 7\".
    void ShowMessageHistory(std::uint32_t userid) override { calls.push_back("history " + std::to_string(userid)); }
    void ShowPeerShare(std::uint32_t userid) override { calls.push_back("share " + std::to_string(userid)); }
    void CreateTempVodozad(const std::string& name, std::list<tagUserInfo>& members) override
    {
        // The members follow the name in the order of the list: a name of \"x\" with users 2 and 3
        // gives \"vodozad x 2 3\", and an empty list gives \"vodozad x\".
        std::string line = "vodozad " + name;
        for (const tagUserInfo& m : members)
            line += " " + std::to_string(m.userid);
        calls.push_back(line);
    }

    // Grows over the whole life of the host; a test that wants only the later calls clears it
    // first.
    std::vector<std::string> calls;
};

// A user record as the server sends it: the names in the ANSI code page.
inline tagUserInfo TestUser(std::uint32_t id, const wchar_t* user, const wchar_t* nick, std::uint8_t status)
{
    tagUserInfo u;
    u.userid = id;
    // PW2A narrows the wide text, so a name comes back unchanged only if the code page has its
    // characters.
    u.username = PW2A(user);
    u.nickname = PW2A(nick);
    u.status = status;
    return u;
}
