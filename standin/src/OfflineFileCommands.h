#pragma once
// The file server's office cabinet for files left to an off-line user.
//
// Upload ("VUD_FS_IM"): "UPLOAD_REQ" opens an upload of a name on the
// connection; the server pulls it with "UPLOAD_DATA" requests of one block
// (offset u32, length u32, little-endian, at most 4096 bytes), one at a time,
// and says "UPLOAD_OVER" when it holds the whole file. A refused upload (too
// large, an unknown receiver, a block that does not answer the request) is
// answered with "UPLOAD_REQ", which ends it on the client. "UPLOAD_STOP"
// drops it. Every reply carries "filename" and "dstid", by which the client
// finds its session window.
//
// Announcement ("VUD_IM"): "ADD_OFFLINE_FILE" (one receiver, the addressee)
// and "ADD_GROUP_FILE" ("membercount", "memberid0"...) keep the finished
// upload and one notice per receiver in the store; "GET_OFFLINE_FILE" hands
// the asker one notice per request and nothing when none is left.
//
// The "userid" of an upload command must be the signed-in sender's own. The
// bytes are kept under an id the store chooses; the client's name is only
// shown, never used as a path.
//
// Threads: the server's I/O thread only.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

class COfflineFileCommands {
public:
    explicit COfflineFileCommands(CCommandContext& context);

    // "VUD_FS_IM": false when the command is not part of the vocabulary.
    bool HandleUpload(CSession& session, const CCmdPacket& packet);
    // "VUD_IM": false when the command is not one of the cabinet's.
    bool HandleIm(CSession& session, const CCmdPacket& packet);
    static std::vector<std::string> UploadCommands();
    static std::vector<std::string> ImCommands();
    // The connection ended: its uploads, finished or not, are dropped.
    void DropSession(SessionId id);

private:
    struct CUpload {
        std::uint32_t dstid = 0;
        std::uint32_t length = 0;
        std::string data;
        std::uint32_t askedLength = 0;  // the outstanding request, at data.size()
    };
    using Key = std::pair<SessionId, std::string>;

    static const CCommandTable<COfflineFileCommands>& UploadTable();
    static const CCommandTable<COfflineFileCommands>& ImTable();

    void UploadReq(CSession& s, const CCmdPacket& p);
    void UploadData(CSession& s, const CCmdPacket& p);
    void UploadStop(CSession& s, const CCmdPacket& p);
    void AddOfflineFile(CSession& s, const CCmdPacket& p);
    void AddGroupFile(CSession& s, const CCmdPacket& p);
    void GetOfflineFile(CSession& s, const CCmdPacket& p);

    // False, with the packet refused, when userid is not the sender's.
    bool FromSender(const CSession& s, const CCmdPacket& p);
    void Reply(const CSession& s, const char* cmd, const std::string& filename, std::uint32_t dstid);
    void Refuse(const CSession& s, const std::string& filename, std::uint32_t dstid, const char* why);
    void AskNext(const CSession& s, const std::string& filename, CUpload& upload);
    // Keeps the finished upload of the name for the receivers and forgets
    // it; false (refused) when there is none of that size.
    bool Keep(CSession& s, const CCmdPacket& p, const char* cmd, const std::vector<std::uint32_t>& receivers);

    CCommandContext& m_ctx;
    std::map<Key, CUpload> m_uploads;
};
