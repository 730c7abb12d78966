/*
 * Builds the INDX block of a recording in a side file and later appends it to the recording.
 * Create claims a numbered name and writes a head with zero counts, AppendStream adds one block at
 * the end per call, and Finish fills in the counts and closes the file. CopyTo reopens it by the
 * kept path and compares the bytes copied with the length Finish stored, so it has to come after
 * Finish.
 */
#include "IndexFile.h"

#include <cerrno>
#include <cstdio>

#include "base/TextConv.h"

namespace kvrecord {

namespace {

// More writers than this in one folder at once means something else is
// wrong; the search ends there.
constexpr int kMaxIndexNumber = 100000;

}  // namespace

std::string AnsiFolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool RemoveAnsiFile(const std::string& path)
{
    return std::remove(WCS2FSPath(PA2W(path)).c_str()) == 0;
}

CIndexFile::~CIndexFile()
{
    m_file.Close();
}

bool CIndexFile::Create(const std::string& recordingPath)
{
    const std::string folder = AnsiFolderOf(recordingPath);
    for (int n = 0; n < kMaxIndexNumber; ++n) {
        const std::string path = folder + std::to_string(n) + "_avc.idx";
        // Cleared so that an EEXIST left by an earlier call is not taken for the result of this
        // open.
        errno = 0;
        // "x": created here or not at all.
        if (m_file.Open(path, std::string("wbx"))) {
            m_path = path;
            std::uint8_t head[kKVCIndexHeadSize] = {};
            kvc::PutTag(head, kKVCIndexTag);
            if (m_file.Write(head, sizeof head) != static_cast<int>(sizeof head)) {
                Remove();
                return false;
            }
            return true;
        }
        // Only a taken name leads to the next number: with 0_avc.idx present, 1_avc.idx is tried.
        // Another error would repeat for every number, so it ends the search.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CIndexFile::AppendStream(const KVC_STREAM_HEAD& head, const std::vector<KVC_INDEX_ENTRY>& entries)
{
    std::vector<std::uint8_t> block(kKVCStreamBlockHeadSize + kKVCIndexEntrySize * entries.size());
    WriteKVCStreamHead(head, block.data());
    kvc::PutU32(block.data() + kKVCStreamHeadSize, static_cast<std::uint32_t>(entries.size()));
    std::uint8_t* p = block.data() + kKVCStreamBlockHeadSize;
    for (const KVC_INDEX_ENTRY& e : entries) {
        WriteKVCIndexEntry(e, p);
        p += kKVCIndexEntrySize;
    }
    if (m_file.Seek(0, SEEK_END) != 0)
        return false;
    return m_file.Write(block.data(), static_cast<int>(block.size())) == static_cast<int>(block.size());
}

bool CIndexFile::Finish(std::uint32_t streamCount)
{
    if (m_file.Seek(0, SEEK_END) != 0)
        return false;
    // Taken at the end of the file, before seeking back, so L includes the 12-byte head: with no
    // streams it is 12.
    const std::uint32_t length = m_file.Tell();
    std::uint8_t counts[8];
    kvc::PutU32(counts, streamCount);
    kvc::PutU32(counts + 4, length);
    // Offset 4 skips the tag; M fills bytes 4 to 7 and L bytes 8 to 11.
    const bool ok = m_file.Seek(4, SEEK_SET) == 0 && m_file.Write(counts, sizeof counts) == 8;
    m_file.Close();
    m_length = length;
    return ok && length >= kKVCIndexHeadSize;
}

bool CIndexFile::CopyTo(CLockedFile& out)
{
    if (m_path.empty() || !m_file.Open(m_path, std::string("rb")))
        return false;
    std::uint8_t piece[8192];
    std::uint32_t copied = 0;
    for (;;) {
        const int n = m_file.Read(piece, sizeof piece);
        if (n <= 0 || out.Write(piece, n) != n)
            break;
        copied += static_cast<std::uint32_t>(n);
    }
    m_file.Close();
    // A read that failed early looks like the end: the count tells.
    return copied == m_length;
}

void CIndexFile::Remove()
{
    m_file.Close();
    if (!m_path.empty())
        RemoveAnsiFile(m_path);
    // With the path empty, a second Remove deletes nothing and CopyTo refuses.
    m_path.clear();
}

}  // namespace kvrecord
