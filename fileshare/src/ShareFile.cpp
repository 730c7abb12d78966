/*
 * Fills share records in two ways: HashFromDisk computes the digest from the file, while
 * InitFromEntry takes a stored hash and size once the path proves to be a regular file. Both use
 * SetName, so name, type class and extension are set together.
 */
#include "ShareFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "FileTypes.h"
#include "TransferNames.h"
#include "base/TextConv.h"

bool StatRegularFile(const std::wstring& path, RegularFileInfo& info)
{
    struct stat st {};
    if (path.empty() || ::lstat(WCS2FSPath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

void CShareFile::Remove(bool deleteFromDisk)
{
    if (deleteFromDisk && !m_path.empty())
        ::unlink(WCS2FSPath(m_path).c_str());
}

void CShareFile::SetName(const std::wstring& name, bool replaceInvalid, bool deriveType)
{
    m_name = name;
    if (replaceInvalid)
        for (wchar_t& c : m_name)
            if (std::wstring_view(L"/><*:?\"\\|").find(c) != std::wstring_view::npos)
                c = L'-';
    if (deriveType)
        m_typeClass = ::GetTypeClass(m_name);
    m_extension = ExtensionOfPath(name);
}

std::wstring CShareFile::GetTypeLabel() const
{
    const std::wstring label = ::GetTypeLabel(m_typeClass);
    return label.empty() ? m_typeClass : label;
}

bool CShareFile::HashFromDisk(const std::wstring& path)
{
    m_path = path;
    m_folder = FolderOfPath(path);
    SetName(FileNameOfPath(path), true, true);
    RegularFileInfo info;
    // On failure the path, folder and name are already set but the hash text is not, so the caller
    // has to heed the result.
    if (!StatRegularFile(path, info) || !ComputeFileHash(path, m_digest, m_size))
        return false;
    const std::string text = DigestToText(m_digest, true);
    m_hashText.assign(text.begin(), text.end());
    return true;
}

bool CShareFile::InitFromEntry(const std::wstring& path, const std::wstring& hashText, std::uint32_t size)
{
    RegularFileInfo info;
    // Everything is checked before the first assignment; a refused entry leaves the record as it
    // was.
    if (size == 0 || !IsContentHashText(PW2A(hashText)) || !StatRegularFile(path, info))
        return false;
    m_path = path;
    m_hashText = hashText;
    // Upper-cased so that one hash has one text: OnSharerCommand does the same before it looks a
    // file up.
    for (wchar_t& c : m_hashText)
        if (c >= L'a' && c <= L'f')
            c = static_cast<wchar_t>(c - 32);
    m_size = size;
    m_folder = FolderOfPath(path);
    SetName(FileNameOfPath(path), true, true);
    return true;
}
