/*
 * Answers from the map and asks the source only on a miss, keeping even a -1 until Reset.
 */
#include "FileIconCache.h"

int CFileIconCache::GetIconIndex(const std::wstring& extension)
{
    const auto it = m_indexes.find(extension);
    if (it != m_indexes.end())
        return it->second;
    const int index = m_source.AddIconForExtension(extension);
    m_indexes.emplace(extension, index);
    return index;
}

void CFileIconCache::Reset()
{
    m_source.ResetImages();
    m_indexes.clear();
}
