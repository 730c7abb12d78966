#pragma once
// A real "tqa.db" for tests, made by the sqlite3 program from the schema the
// program ships, in a scratch folder; the same program reads back what the
// store wrote and holds the file's lock when a test needs another program
// to have it.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "TextTestHelpers.h"
#include "base/testing/WaitUntil.h"

class CMessageStoreFile {
public:
    // The file in folder (made from the schema unless present).
    explicit CMessageStoreFile(const std::string& folder) : m_path(folder + "/tqa.db")
    {
        if (!std::filesystem::exists(m_path))
            Sql(".read " + std::string(KV_TQA_SCHEMA));
    }

    const std::string& Path() const { return m_path; }

    // Output of the sqlite3 program running sql on the file ("|" between
    // columns, one line per row); throws when the program fails.
    std::string Sql(const std::string& sql) const
    {
        int rc = -1;
        const std::string out =
            kvtest::RunCommand("sqlite3 -bail " + kvtest::Quote(m_path) + " " + kvtest::Quote(sql), &rc);
        if (rc != 0)
            throw std::runtime_error("sqlite3 failed on " + sql);
        return out;
    }

private:
    std::string m_path;
};

// The sqlite3 program inside "BEGIN EXCLUSIVE" on a file until destroyed.
class CExclusiveLock {
public:
    explicit CExclusiveLock(const std::string& path, const std::string& marker) : m_marker(marker)
    {
        std::filesystem::remove(m_marker);
        m_shell = ::popen(("sqlite3 " + kvtest::Quote(path)).c_str(), "w");
        if (!m_shell)
            return;
        // The marker appears once the lock is held.
        std::fputs(("begin exclusive;\n.system touch " + kvtest::Quote(m_marker) + "\n").c_str(), m_shell);
        std::fflush(m_shell);
        WaitUntil([this] { return std::filesystem::exists(m_marker); }, 10000);
    }
    ~CExclusiveLock()
    {
        if (m_shell) {
            std::fputs("rollback;\n.quit\n", m_shell);
            ::pclose(m_shell);
        }
    }
    CExclusiveLock(const CExclusiveLock&) = delete;
    CExclusiveLock& operator=(const CExclusiveLock&) = delete;

    bool Held() const { return m_shell && std::filesystem::exists(m_marker); }

private:
    std::string m_marker;
    FILE* m_shell = nullptr;
};
