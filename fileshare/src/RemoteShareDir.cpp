/*
 * Keeps a folder's files in a map by content hash, with every access to the map under the folder's
 * lock. FindItem and CopyItems hand out plain pointers to items the folder still owns, so these
 * end with Clear or with the folder.
 */
#include "RemoteShareDir.h"

CRemoteShareDir::CRemoteShareDir(const CCmdPacket& packet)
    : m_id(packet.GetAttrib("filehash")), m_name(packet.GetAttrib("filename"))
{
}

bool CRemoteShareDir::AddItem(std::unique_ptr<CSearchFile>& item)
{
    CAutoLock lock(&m_lock);
    if (!item || m_items.count(item->hash) > 0)
        return false;
    // Copied before the move, which leaves the caller's pointer empty.
    const std::string key = item->hash;
    m_items.emplace(key, std::move(item));
    return true;
}

const CSearchFile* CRemoteShareDir::FindItem(const std::string& hash)
{
    CAutoLock lock(&m_lock);
    const auto it = m_items.find(hash);
    return it == m_items.end() ? nullptr : it->second.get();
}

std::vector<const CSearchFile*> CRemoteShareDir::CopyItems()
{
    CAutoLock lock(&m_lock);
    std::vector<const CSearchFile*> items;
    for (const auto& [hash, item] : m_items)
        items.push_back(item.get());
    return items;
}

std::size_t CRemoteShareDir::CountItems()
{
    CAutoLock lock(&m_lock);
    return m_items.size();
}

void CRemoteShareDir::Clear()
{
    CAutoLock lock(&m_lock);
    m_items.clear();
}
