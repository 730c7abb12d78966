#pragma once
// One file on this computer: a file the user shares and, through the
// download record deriving from it, a file being downloaded. The hash text
// names the file towards the server and every peer.
//
// Threads: a record is filled by one thread (the share database's walk, the
// download engine) before it is published in a table; then it is read from
// any thread and changed only by its owner.
#include <cstdint>
#include <string>

#include "ContentHash.h"

// What a path holds for the share database: only a regular file counts, and
// a symbolic link is judged as itself, never by what it points to.
struct RegularFileInfo {
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
};
bool StatRegularFile(const std::wstring& path, RegularFileInfo& info);

class CShareFile {
public:
    CShareFile() = default;
    virtual ~CShareFile() = default;
    CShareFile(const CShareFile&) = delete;
    CShareFile& operator=(const CShareFile&) = delete;

    const std::wstring& GetHash() const { return m_hashText; }
    const std::wstring& GetPath() const { return m_path; }
    const std::wstring& GetName() const { return m_name; }
    std::uint32_t GetSize() const { return m_size; }
    const std::wstring& GetFolder() const { return m_folder; }
    const std::wstring& GetTypeClass() const { return m_typeClass; }
    const std::wstring& GetExtension() const { return m_extension; }
    virtual bool IsIncomplete() const { return false; }
    // Deletes the file when asked; a download closes its files instead.
    virtual void Remove(bool deleteFromDisk);

    void SetTypeClass(const std::wstring& typeClass) { m_typeClass = typeClass; }
    // replaceInvalid: the nine characters Windows refuses in a name become
    // "-" (peers name files after this text); deriveType: the type class from
    // the name. The extension always comes from the name given.
    void SetName(const std::wstring& name, bool replaceInvalid, bool deriveType);
    // The class's label, or the class text itself when it has none (an
    // unknown class from another user is shown as it came).
    std::wstring GetTypeLabel() const;

    // Takes path, folder and name from the path, then hashes the file. False
    // (no hash) when it is no regular file or cannot be read.
    bool HashFromDisk(const std::wstring& path);
    // A file of the saved share list, not read again: refused when the path
    // is no regular file, the hash is no content hash or the size is 0.
    bool InitFromEntry(const std::wstring& path, const std::wstring& hashText, std::uint32_t size);

protected:
    std::wstring m_path;
    std::uint32_t m_size = 0;
    std::wstring m_hashText;
    FileDigest m_digest{};
    std::wstring m_folder;
    std::wstring m_name;
    std::wstring m_typeClass;
    std::wstring m_extension;
};
