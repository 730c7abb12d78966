#pragma once
// One shared folder of another user as the server lists it in a browse: its
// id (the folder's text hash) and path, and the files of it that the browse
// pages bring, one per content hash.
//
// Threads: made on the user-interface thread; the items are guarded by the
// folder's lock for the search manager's readers.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SearchFile.h"
#include "base/CmdPacket.h"
#include "base/CritSec.h"

class CRemoteShareDir {
public:
    // From the folder answer's "filehash" and "filename".
    explicit CRemoteShareDir(const CCmdPacket& packet);

    const std::string& GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    // False, and the caller keeps the item, when the folder holds that hash.
    bool AddItem(std::unique_ptr<CSearchFile>& item);
    const CSearchFile* FindItem(const std::string& hash);
    // In hash order.
    std::vector<const CSearchFile*> CopyItems();
    std::size_t CountItems();
    void Clear();

private:
    std::string m_id;
    std::string m_name;
    CCritSec m_lock;
    std::map<std::string, std::unique_ptr<CSearchFile>> m_items;
};
