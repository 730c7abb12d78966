#pragma once
// The "VUD_IM" vocabulary of a signed-in user: friends and friend groups,
// requests and their bulletins, presence, themes, pictures, memos, offline
// messages, user search, and the commands relayed to another user ("MESSAGE",
// "USER_DATA", the call commands), whose fromuid is always set here to the
// sender's signed-in id. A "MESSAGE" to oneself comes back to the sender's
// own session.
//
// Commands that page until the server stops answering ("FETCH_LEAVEWORD",
// "FETCH_BULLETIN") get one item per request and no answer when nothing is
// left. Offline files are COfflineFileCommands'.
//
// Threads: the server's I/O thread only.
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

class CImCommands {
public:
    explicit CImCommands(CCommandContext& context);

    // False when the command is not part of the vocabulary.
    bool Handle(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> Commands();

private:
    static const CCommandTable<CImCommands>& Table();

    void FetchFriendList(CSession& s, const CCmdPacket& p);
    void FetchGroupList(CSession& s, const CCmdPacket& p);
    void AddGroup(CSession& s, const CCmdPacket& p);
    void DeleteGroup(CSession& s, const CCmdPacket& p);
    void UpdateGroup(CSession& s, const CCmdPacket& p);
    void UpdateFriendGroup(CSession& s, const CCmdPacket& p);
    void AddFriend(CSession& s, const CCmdPacket& p);
    void AcceptFriend(CSession& s, const CCmdPacket& p);
    void RejectFriend(CSession& s, const CCmdPacket& p);
    void DeleteFriend(CSession& s, const CCmdPacket& p);
    void AddTempFriend(CSession& s, const CCmdPacket& p);
    void SearchFriend(CSession& s, const CCmdPacket& p);
    void TotalCount(CSession& s, const CCmdPacket& p);
    void UploadPicture(CSession& s, const CCmdPacket& p);
    void DeletePicture(CSession& s, const CCmdPacket& p);
    void GetPicture(CSession& s, const CCmdPacket& p);
    void SetTheme(CSession& s, const CCmdPacket& p);
    void UpdateNickName(CSession& s, const CCmdPacket& p);
    void UpdateUserStatus(CSession& s, const CCmdPacket& p);
    void FetchLeaveWord(CSession& s, const CCmdPacket& p);
    void FetchBulletin(CSession& s, const CCmdPacket& p);
    void SetMemo(CSession& s, const CCmdPacket& p);
    void GetMemo(CSession& s, const CCmdPacket& p);
    void Relay(CSession& s, const CCmdPacket& p);

    void SendUserItem(CSession& to, const CAccount& account, std::uint32_t groupid);
    // name: the receiver's own name for the contact, null for none.
    void SendUserItem(CSession& to, const CAccount& account, std::uint32_t groupid, const std::string* name);
    void SendFriendGroup(CSession& to, std::uint32_t groupid, const std::string& name);

    CCommandContext& m_ctx;
};

// The server's own reading of a picture block before it keeps one: the
// type one of "BMP", "JPG", "GIF" and "ICO" (any case), a stated length
// from 1 to cap, packed data that expand to exactly that length, GIF data
// exactly that long. False with the reason otherwise.
bool CheckPictureBlock(const std::string& block, std::uint32_t cap, std::string& why);

// The fingerprint a client keeps of a picture block: the MD5 of at most 512
// bytes from the middle of it, as 32 lower-case digits.
std::string PictureFingerprint(const std::string& block);
