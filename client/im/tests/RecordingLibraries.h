/*
 * Implementations of IFileShare and IUserFileMgr that do no work: most calls that matter to a test
 * become a line of text in a CLibraryRecord, and the rest are ignored. CRecordingLibraries makes
 * the objects and lends each a reference to its record, one record per kind, so objects made one
 * after another write to the same log. It must therefore outlive them. An object ends through
 * Release, which writes to the record before it deletes itself; the test then reads the log with
 * Calls or Count.
 */
#pragma once
// File-sharing and user-file-manager libraries for tests of the session
// manager's hosting: each records the calls the manager makes into it, and
// the thread they came on. CRecordingLibraries is the pair of factories and
// keeps the record after the manager released the objects.
//
// Threads: any; the record is locked.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "interfaces/IFileShare.h"
#include "interfaces/IUserFileMgr.h"

class CLibraryRecord {
public:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    // Counts the calls that start with the prefix, since rfind from position 0 can match only
    // there. "OnUserOffline 1" therefore also counts "OnUserOffline 12", and an empty prefix
    // counts every call.
    int Count(const std::string& prefix) const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        int n = 0;
        for (const auto& c : m_calls)
            n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    // The counters are atomic and not under m_lock, so a reader on another thread may see a new
    // line in the log before the counter that goes with it.
    std::atomic<int> offThread{0};
    std::atomic<int> made{0};
    std::atomic<int> released{0};

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

class CRecordingFileShare final : public IFileShare {
public:
    CRecordingFileShare(IFileShareNotify& notify, CLibraryRecord& record) : notify(notify), m_record(record) {}
    void Release() override
    {
        // The record is written first because m_record is a member and may not be used after the
        // delete.
        m_record.Add("Release");
        ++m_record.released;
        delete this;
    }
    void ShowMyShares() override { m_record.Add("ShowMyShares"); }
    bool OnP2PFileList(std::list<tagP2P_FILE_ITEM>&) override { return false; }
    void OnP2PSource(std::uint32_t, const std::string&, const std::string&) override {}
    void OnP2PDirEnd(CCmdPacket&) override {}
    void OnSearchResult(CCmdPacket&) override {}
    void OnP2PDir(CCmdPacket&) override {}
    void OnP2PUser(const std::string&, tagUserInfo&) override {}
    void OnP2PCommand(CCmdPacket& packet) override
    {
        m_record.Add("OnP2PCommand " + packet.GetAttrib("subcmd") + " " + packet.GetAttrib("marker"));
    }
    void OnUserOffline(std::uint32_t userid) override { m_record.Add("OnUserOffline " + std::to_string(userid)); }
    void ShowUserShares(std::uint32_t userid) override { m_record.Add("ShowUserShares " + std::to_string(userid)); }

    IFileShareNotify& notify;

private:
    // Private, so that Release is the only way to destroy the object.
    ~CRecordingFileShare() = default;
    CLibraryRecord& m_record;
};

class CRecordingUserFileMgr final : public IUserFileMgr {
public:
    CRecordingUserFileMgr(IUserFileMgrNotify& notify, CLibraryRecord& record, std::thread::id uiThread)
        : notify(notify), m_record(record), m_uiThread(uiThread)
    {
    }
    void OnPacket(CCmdPacket& packet) override
    {
        // A packet from another thread is still logged; it only raises offThread as well.
        if (std::this_thread::get_id() != m_uiThread)
            ++m_record.offThread;
        m_record.Add("OnPacket " + packet.GetVud() + " " + packet.GetCmd());
    }
    void Release() override
    {
        m_record.Add("Release");
        ++m_record.released;
        delete this;
    }
    void ShowFileCabinet() override { m_record.Add("ShowFileCabinet"); }
    void SetSkin(bool) override {}

    IUserFileMgrNotify& notify;

private:
    ~CRecordingUserFileMgr() = default;
    CLibraryRecord& m_record;
    std::thread::id m_uiThread;
};

class CRecordingLibraries {
public:
    // Made on the user-interface thread.
    CRecordingLibraries() : m_uiThread(std::this_thread::get_id()) {}

    IFileShare* MakeFileShare(IFileShareNotify& notify)
    {
        ++shares.made;
        lastShare = new CRecordingFileShare(notify, shares);
        return lastShare;
    }
    IUserFileMgr* MakeUserFileMgr(IUserFileMgrNotify& notify, const std::wstring& text, const tagUserInfo& self)
    {
        ++files.made;
        // This list and ownIds grow together, so the same index in both belongs to the same call.
        passwordTexts.push_back(text);
        ownIds.push_back(self.userid);
        lastFiles = new CRecordingUserFileMgr(notify, files, m_uiThread);
        return lastFiles;
    }

    CLibraryRecord shares;
    CLibraryRecord files;
    std::vector<std::wstring> passwordTexts;
    std::vector<std::uint32_t> ownIds;
    // The newest objects made; dangling once released.
    CRecordingFileShare* lastShare = nullptr;
    CRecordingUserFileMgr* lastFiles = nullptr;

private:
    std::thread::id m_uiThread;
};
