#pragma once
// The directory of shared files and folders ("VUD_IM"): each signed-in
// client registers what it shares ("ADD_P2PFILE", "DEL_P2PFILE"), and others
// search it ("SEARCH_P2PFILE"), browse one user's folders and files
// ("GET_P2PDIR", "GET_P2PFILE") and ask who shares a file
// ("GET_P2PSOURCE", "GET_P2PUSER").
//
// Entries are kept by the authenticated sender whatever the packet's
// "userid" says; an entry lasts while the session that registered it does,
// so only signed-in users are ever found. A file is a content hash (32 upper-case hexadecimal digits)
// with a size above 0, a folder a text hash (32 lower-case digits) with
// "filetype" "dir". Every text goes through bound parameters.
//
// Threads: the server's I/O thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "CommandContext.h"
#include "CommandTable.h"

struct sqlite3;

class CP2PDirectoryCommands {
public:
    static constexpr std::uint32_t kPageRows = 20;

    explicit CP2PDirectoryCommands(CCommandContext& context);
    ~CP2PDirectoryCommands();
    CP2PDirectoryCommands(const CP2PDirectoryCommands&) = delete;
    CP2PDirectoryCommands& operator=(const CP2PDirectoryCommands&) = delete;

    // False when the command is not one of the directory's.
    bool Handle(CSession& session, const CCmdPacket& packet);
    // The session ended: its entries go.
    void DropSession(SessionId id);

private:
    static const CCommandTable<CP2PDirectoryCommands>& Table();

    void AddFile(CSession& s, const CCmdPacket& p);
    void DelFile(CSession& s, const CCmdPacket& p);
    void Search(CSession& s, const CCmdPacket& p);
    void GetDir(CSession& s, const CCmdPacket& p);
    void GetFile(CSession& s, const CCmdPacket& p);
    void GetSource(CSession& s, const CCmdPacket& p);
    void GetUser(CSession& s, const CCmdPacket& p);

    bool Exec(const char* sql);
    // The users but except who share the file, by id.
    std::vector<CAccount> Sharers(const std::string& hash, std::uint32_t except);

    CCommandContext& m_ctx;
    sqlite3* m_db = nullptr;
};
