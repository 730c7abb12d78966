#pragma once
// CMsgDBManager: the local history of instant messages, the table res_msg
// of the file "tqa.db" in the application folder. Every line shown in a
// one-to-one session window and every line of a work-group chat is one row;
// the session windows and the history window read them back. The file ships
// with its table: the store never creates a file or a table.
//
// Texts are stored as the narrow strings handed in (the ANSI code page) and
// handed out unchanged. Every value reaches the database as a bound
// parameter. Every operation catches the database's errors and reports them
// as false; an operation on a closed store fails.
//
// Threads: the user-interface thread; the connection is not shared.
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "base/CppSQLite3.h"
#include "interfaces/MsgRecord.h"

class CMsgDBManager {
public:
    // How long a statement waits for another program's lock on the file: a
    // held lock gives false at once instead of freezing the windows.
    static constexpr int kBusyTimeoutMs = 200;

    CMsgDBManager() = default;
    virtual ~CMsgDBManager();
    CMsgDBManager(const CMsgDBManager&) = delete;
    CMsgDBManager& operator=(const CMsgDBManager&) = delete;

    // False for a missing file (none is made), a file without res_msg, or
    // one whose write lock cannot be had within the busy timeout.
    bool Open(const std::wstring& path);
    void Close();
    bool IsOpen() const { return m_db.isOpen(); }

    // One row; isgroup 1 marks a work-group line, any other value leaves the
    // mark NULL (a one-to-one line).
    bool Insert(std::uint32_t fromid, std::uint32_t toid, const std::string& datetime, const std::string& message,
                const std::string& fontface, std::uint32_t fontsize, std::uint32_t fontcolor, std::uint32_t fontflags,
                int isgroup);
    // One one-to-one row per receiver, in list order, in one transaction:
    // all of them or none. The list is emptied once they are stored and left
    // as it was when they are not.
    bool InsertForReceivers(std::uint32_t fromid, std::list<std::uint32_t>& receivers, const std::string& datetime,
                            const std::string& message, const std::string& fontface, std::uint32_t fontsize,
                            std::uint32_t fontcolor, std::uint32_t fontflags);

    // The one-to-one line between the two users (either way) with the
    // smallest uid above after; false when there is none.
    bool NextConversationLine(std::uint32_t after, std::uint32_t userA, std::uint32_t userB, tagMsgRecord& out);
    // The line of the work group with the smallest uid above after.
    bool NextGroupLine(std::uint32_t after, std::uint32_t groupid, tagMsgRecord& out);
    // Appends the newest count one-to-one lines between the two users,
    // newest first.
    bool RecentConversation(std::uint32_t userA, std::uint32_t userB, std::list<tagMsgRecord>& out, int count);
    // Appends every one-to-one line (group 1: every work-group line) that
    // holds the text, in the database's scan order. The text is taken
    // literally: see MsgTextContains.
    bool SearchAll(const std::string& text, std::list<tagMsgRecord>& out, int group);
    // The same, of the lines whose sender or receiver is id.
    bool SearchWith(std::uint32_t id, const std::string& text, std::list<tagMsgRecord>& out, int group);
    // Deletes the one-to-one lines id sent or received; with group 1 id is a
    // work group and its lines go.
    bool DeleteWith(std::uint32_t id, int group);

    // Lines a reader call takes from the file at once.
    static constexpr int kReadAheadLines = 64;

private:
    // The lines a conversation or group reader took from the file beyond the
    // one it gave: the history list reads a conversation one line per call,
    // and each statement of its own would take and drop the file's lock.
    // Emptied by every change the store makes.
    struct CReadAhead {
        struct Key {
            bool group = false;
            std::uint32_t first = 0;   // the lower user id, or the group
            std::uint32_t second = 0;  // the higher user id
            bool operator==(const Key&) const = default;
        };
        Key key{true, 0, 0};
        std::uint32_t after = 0;
        std::deque<tagMsgRecord> rows;
    };
    bool NextLine(const CReadAhead::Key& key, std::uint32_t after, const char* sql, tagMsgRecord& out);
    // Runs a statement that changes the file, its values filled by bind;
    // rows, when given, gets the rows it changed.
    bool Change(const char* sql, const std::function<void(CppSQLite3Statement&)>& bind, int* rows = nullptr);

    // The statement of that text, compiled at its first use and kept until
    // Close: the history list reads a conversation one line per call. Null
    // when the store is closed or the text does not compile.
    CppSQLite3Statement* Statement(const char* sql);

    CppSQLite3DB m_db;
    std::map<const char*, CppSQLite3Statement> m_statements;
    CReadAhead m_readAhead;
};
