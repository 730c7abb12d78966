/*
 * Carries one download from an empty part file to the checked file in the completed folder.
 * PickBlocks reserves missing ranges for a source, StoreBlock buffers what arrives and closes its
 * gap, WriteBuffered puts the buffer on disk and saves the state, and Finish checks the content
 * hash and moves the file once no gap is left. Three lists hold the progress, each under its own
 * lock: gaps not yet received, blocks received but still in memory, and ranges asked for. OpenNew
 * or LoadState has to succeed first, because they set the gaps, the part count and the open file.
 */
#include "DownloadFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "FileTypes.h"
#include "SearchFile.h"
#include "TransferNames.h"
#include "XmlDocument.h"
#include "base/Clock.h"
#include "base/TextConv.h"
#include "trace/TraceStream.h"

namespace {

std::uint16_t PartsOf(std::uint32_t size)
{
    // The sum is taken in 64 bits because a size near 4 GiB plus kPartSize - 1 would wrap. A size
    // of 1048577 gives 2 parts; 4294967295 gives 4096.
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(size) + kPartSize - 1) / kPartSize);
}

std::wstring Decimal(std::uint32_t n)
{
    return std::to_wstring(n);
}

// Paths go to the server as they are, with any backslash doubled as the
// server's readers of folder texts expect.
std::string WirePath(const std::wstring& path)
{
    std::string out;
    for (char c : PW2A(path)) {
        out += c;
        if (c == '\\')
            out += '\\';
    }
    return out;
}

// Copies a file across file systems, where a rename cannot go. The source is deleted only after
// the copy has been synced and closed without error; otherwise the partial copy is removed and the
// source stays.
bool CopyThenDelete(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_EXCL makes an existing target fail with EEXIST, which MoveTo reads from errno to try the
    // next name.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || ::write(out, buffer, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        ::unlink(to.c_str());
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

}  // namespace

CDownloadFile::CDownloadFile(IDownloadFileHost& host) : m_host(host), m_lastWrite(GetTimestamp()) {}

CDownloadFile::CDownloadFile(IDownloadFileHost& host, const CSearchFile& item) : CDownloadFile(host)
{
    m_size = item.size;
    m_hashText = PA2W(item.hash);
    // Finish compares this text with upper-case digits, so a lower-case hash would reject a good
    // file. Subtracting 32 turns a to f into A to F.
    for (wchar_t& c : m_hashText)
        if (c >= L'a' && c <= L'f')
            c = static_cast<wchar_t>(c - 32);
    SetOfferedName(item.name);
}

// Blocks still buffered are dropped here, not written; Close(false) is what puts them on disk.
CDownloadFile::~CDownloadFile()
{
    CAutoLock lock(&m_bufferLock);
    m_bufferList.clear();
}

void CDownloadFile::SetOfferedName(const std::wstring& name)
{
    // The name came from another user and becomes a file name in the
    // download folder: one plain name of that folder, nothing above it.
    SetName(name, true, true);
    m_name = SanitizeOfferedName(m_name);
}

bool CDownloadFile::OpenNew()
{
    // A file of 0 bytes would have the gap (0, -1); a hash that is none would
    // name the part file after whatever it holds.
    if (m_size == 0 || !IsContentHashText(PW2A(m_hashText)))
        return false;
    m_path = m_host.GetCacheFolder() + m_hashText + L".part";
    m_folder = FolderOfPath(m_path);
    m_partCount = PartsOf(m_size);
    {
        CAutoLock lock(&m_gapLock);
        m_gaps.assign(1, Gap(0, m_size - 1));
    }
    if (!m_file.Open(m_path, "w+b"))
        return false;
    RecountCompleted();
    SaveState();
    return true;
}

// Rebuilds a download from its state file. The hash in the file's name and the one inside must
// agree; the gaps are read back, and the part file's real length then corrects them before any
// part is judged complete.
bool CDownloadFile::LoadState(const std::wstring& metPath)
{
    const std::wstring metName = FileNameOfPath(metPath);
    const std::wstring suffix = L".part.met";
    if (metName.size() != 32 + suffix.size() || metName.compare(32, suffix.size(), suffix) != 0 ||
        !IsContentHashText(PW2A(metName.substr(0, 32))))
        return false;
    std::u16string text;
    CXmlElement root;
    if (!ReadXmlFile(metPath, kMaxStateFileBytes, text) || !ParseXmlDocument(text, root) || !root.NameIs(L"MET"))
        return false;
    const std::wstring* hash = root.Attribute(L"FileHash");
    const std::wstring* name = root.Attribute(L"FileName");
    const std::wstring* size = root.Attribute(L"FileSize");
    if (hash == nullptr || name == nullptr || size == nullptr || *hash != metName.substr(0, 32))
        return false;
    const std::uint32_t fileSize = TextToU32(*size);
    if (fileSize == 0)
        return false;
    m_hashText = *hash;
    SetOfferedName(*name);
    m_size = fileSize;
    if (const std::wstring* transferred = root.Attribute(L"TransferredSize"))
        m_transferred = TextToU32(*transferred);
    for (const CXmlElement& child : root.Children()) {
        if (!child.NameIs(L"FileGap"))
            continue;
        const std::wstring* start = child.Attribute(L"GapStart");
        const std::wstring* end = child.Attribute(L"GapEnd");
        if (start == nullptr || end == nullptr)
            break;
        const std::uint32_t first = TextToU32(*start);
        // GapEnd is stored as the first byte after the gap, so 1 comes off. An end of 0 wraps to
        // 0xFFFFFFFF, and the next check drops such an entry.
        std::uint32_t last = TextToU32(*end) - 1;
        if (first == 0xFFFFFFFFu || last == 0xFFFFFFFFu || last < first || first >= m_size)
            continue;
        if (last >= m_size)
            last = m_size - 1;
        MarkMissing(first, last);
    }
    m_path = metPath.substr(0, metPath.size() - 4);
    m_folder = FolderOfPath(m_path);
    RegularFileInfo info;
    if (!StatRegularFile(m_path, info) || !m_file.Open(m_path, "r+b"))
        return false;
    // Bytes past the end of the part file cannot be there, whatever the state says. With a size of
    // 3000000 and a file of 1000000 bytes, 1000000 to 2999999 become a gap.
    if (info.size < m_size)
        MarkMissing(static_cast<std::uint32_t>(info.size), m_size - 1);
    else if (info.size > m_size)
        m_file.SetLength(m_size);
    m_partCount = PartsOf(m_size);
    m_status = kNoPartComplete;
    for (std::uint16_t part = 0; part < m_partCount; ++part)
        if (!PartHasGap(part, true)) {
            m_status = kPartComplete;
            // The engine announces a loaded file with a complete part.
            m_announced = true;
            break;
        }
    bool gapsLeft = false;
    {
        CAutoLock lock(&m_gapLock);
        gapsLeft = !m_gaps.empty();
    }
    // With no gap left the hash check and the move run at once. A file that fails the hash check
    // is still loaded, then with one gap over its whole size.
    if (gapsLeft)
        RecountCompleted();
    else
        Finish(m_host.GetCompletedFolder());
    return true;
}

bool CDownloadFile::SaveState()
{
    if (m_path.empty())
        return false;
    // The gaps are copied before the buffer is read, while StoreBlock buffers a block before it
    // closes the gap, so a block stored meanwhile is seen in at least one of the lists. Buffered
    // blocks are saved as gaps because they would be lost with the process.
    std::vector<Gap> gaps = Gaps();
    {
        CAutoLock lock(&m_bufferLock);
        for (const tagBufferedBlock& block : m_bufferList)
            gaps.emplace_back(block.first, block.last);
    }
    CXmlElement root(L"MET");
    root.SetAttribute(L"FileHash", m_hashText);
    root.SetAttribute(L"FileName", m_name);
    root.SetAttribute(L"FileSize", Decimal(m_size));
    root.SetAttribute(L"TransferredSize", Decimal(m_transferred));
    for (const Gap& gap : gaps) {
        CXmlElement& child = root.AddChild(L"FileGap");
        child.SetAttribute(L"GapStart", Decimal(gap.first));
        // Stored with an exclusive end, which LoadState turns back: the gap (1048576, 2097151) is
        // written as 1048576 and 2097152.
        child.SetAttribute(L"GapEnd", Decimal(gap.second + 1));
    }
    // Written after every batch of a few hundred KiB: a sync each time would
    // cost more than the data itself, and the data file is not synced either
    // (a file that came out wrong after a power cut fails its hash check).
    return SaveFileReplacing(MetPath(), Utf16LeBytes(WriteXmlDocument(root)), false);
}

// The state is saved before the gaps and the buffer are cleared; saved afterwards it would have no
// gaps and describe a complete file. WriteBuffered saves nothing when the buffer is empty, hence
// the separate SaveState.
void CDownloadFile::Close(bool deleteFiles)
{
    if (m_file.IsOpen()) {
        if (!deleteFiles) {
            WriteBuffered();
            SaveState();
        }
        m_file.Close();
    }
    {
        CAutoLock lock(&m_gapLock);
        m_gaps.clear();
    }
    {
        CAutoLock lock(&m_bufferLock);
        m_bufferList.clear();
        m_buffered = 0;
    }
    // After Finish has moved the file, m_path names it in the completed folder, and it must
    // survive the deletion of the download.
    if (deleteFiles && !m_path.empty() && m_status != kComplete) {
        ::unlink(WCS2FSPath(m_path).c_str());
        ::unlink(WCS2FSPath(MetPath()).c_str());
    }
}

// Adds a gap and joins it with those it overlaps. Each overlapping gap is erased and the new range
// widened to include it: with gaps (0, 99) and (200, 299), marking 50 to 249 leaves (0, 299). Gaps
// that merely touch stay separate.
void CDownloadFile::MarkMissing(std::uint32_t first, std::uint32_t last)
{
    CAutoLock lock(&m_gapLock);
    for (auto it = m_gaps.begin(); it != m_gaps.end();) {
        if (it->first <= first && it->second >= last)
            return;
        if (it->first >= first && it->second <= last) {
            it = m_gaps.erase(it);
        } else if (it->first >= first && it->first <= last) {
            last = it->second;
            it = m_gaps.erase(it);
        } else if (it->second >= first && it->second <= last) {
            first = it->first;
            it = m_gaps.erase(it);
        } else {
            ++it;
        }
    }
    m_gaps.emplace_back(first, last);
}

// Takes a range out of the gaps by erasing, shortening or splitting the ones it meets. Receiving
// 100 to 199 of the gap (0, 999) leaves (0, 99) and (200, 999).
void CDownloadFile::MarkReceived(std::uint32_t first, std::uint32_t last)
{
    CAutoLock lock(&m_gapLock);
    for (auto it = m_gaps.begin(); it != m_gaps.end();) {
        if (it->first >= first && it->second <= last) {
            it = m_gaps.erase(it);
        } else if (it->first >= first && it->first <= last) {
            it->first = last + 1;
            ++it;
        } else if (it->second >= first && it->second <= last) {
            it->second = first - 1;
            ++it;
        } else if (it->first < first && it->second > last) {
            // Appending can move the vector's storage, so the old end is kept beforehand and the
            // loop is left at once. No other gap can overlap a range that lies inside this one.
            const std::uint32_t end = it->second;
            it->second = first - 1;
            m_gaps.emplace_back(last + 1, end);
            return;
        } else {
            ++it;
        }
    }
}

// Buffered blocks count as completed here, because StoreBlock has already closed their gaps.
void CDownloadFile::RecountCompleted()
{
    std::uint64_t missing = 0;
    {
        CAutoLock lock(&m_gapLock);
        for (const Gap& gap : m_gaps)
            missing += static_cast<std::uint64_t>(gap.second) - gap.first + 1;
    }
    if (missing > m_size)
        missing = m_size;
    m_completed = m_size - static_cast<std::uint32_t>(missing);
    // Percent in steps of a tenth, rounded down so that 100 is reached only without gaps: one
    // missing byte of 1000000 gives 99.9.
    m_progress = m_size == 0 ? 0 : std::floor((1.0 - static_cast<double>(missing) / m_size) * 1000) * 0.1;
}

std::vector<CDownloadFile::Gap> CDownloadFile::Gaps()
{
    CAutoLock lock(&m_gapLock);
    return m_gaps;
}

// A range is complete when no gap touches it. With countBuffered set, blocks still in memory count
// as missing too, so the answer is about the bytes on disk.
bool CDownloadFile::IsRangeComplete(std::uint32_t first, std::uint32_t last, bool countBuffered)
{
    if (m_size == 0)
        return true;
    if (last > m_size - 1)
        last = m_size - 1;
    {
        CAutoLock lock(&m_gapLock);
        for (const Gap& gap : m_gaps)
            if (gap.first <= last && gap.second >= first)
                return false;
    }
    if (countBuffered) {
        CAutoLock lock(&m_bufferLock);
        for (const tagBufferedBlock& block : m_bufferList)
            if (block.first <= last && block.last >= first)
                return false;
    }
    return true;
}

bool CDownloadFile::PartHasGap(std::uint16_t part, bool countBuffered)
{
    const std::uint32_t first = part * kPartSize;
    const std::uint32_t last = std::min<std::uint64_t>(static_cast<std::uint64_t>(first) + kPartSize - 1, m_size - 1);
    return !IsRangeComplete(first, last, countBuffered);
}

// Finds a range in the part that is neither received nor already asked for. It takes the lowest
// gap from position on, cuts it at the block boundary and the part's end, trims away requested
// ranges, and moves past that block when nothing usable is left.
bool CDownloadFile::FindFreeBlockInPart(std::uint16_t part, tagRequestedBlock& block)
{
    const std::uint32_t partFirst = part * kPartSize;
    if (m_size == 0 || partFirst >= m_size)
        return false;
    const std::uint32_t partLast = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(partFirst) + kPartSize - 1, m_size - 1));
    std::uint32_t position = partFirst;
    for (;;) {
        bool found = false;
        Gap lowest;
        {
            CAutoLock lock(&m_gapLock);
            for (const Gap& gap : m_gaps)
                if (gap.first <= partLast && gap.second >= position && (!found || gap.first < lowest.first)) {
                    lowest = gap;
                    found = true;
                }
        }
        if (!found)
            return false;
        position = std::max(position, lowest.first);
        if (position > partLast)
            return false;
        const std::uint32_t blockLast = partFirst + ((position - partFirst) / kBlockSize) * kBlockSize + kBlockSize - 1;
        const std::uint32_t end = std::min({lowest.second, blockLast, partLast});
        std::uint32_t from = position;
        std::uint32_t to = end;
        bool refused = false;
        {
            CAutoLock lock(&m_requestedLock);
            for (const tagRequestedBlock* asked : m_requested) {
                if (asked->first > to || asked->last < from)
                    continue;
                if (asked->first > from) {
                    to = asked->first - 1;
                    refused = to == from;
                } else if (asked->last < to) {
                    from = asked->last + 1;
                    refused = from == to;
                } else {
                    refused = true;
                }
                if (refused)
                    break;
            }
        }
        if (!refused) {
            block.first = from;
            block.last = to;
            block.received = 0;
            return true;
        }
        if (end == partLast)
            return false;
        position = end + 1;
    }
}

// Reserves up to count blocks for a source, using up its current part before drawing another. The
// caller owns the blocks, while m_requested keeps plain pointers to them, so a block must be taken
// out with DropRequested before it is destroyed.
bool CDownloadFile::PickBlocks(CBlockSource& source, std::vector<std::unique_ptr<tagRequestedBlock>>& blocks,
                               std::uint32_t count)
{
    std::uint32_t found = 0;
    while (found < count) {
        if (source.currentPart != CBlockSource::kNoPart) {
            auto block = std::make_unique<tagRequestedBlock>();
            if (FindFreeBlockInPart(source.currentPart, *block)) {
                {
                    CAutoLock lock(&m_requestedLock);
                    m_requested.push_back(block.get());
                }
                blocks.push_back(std::move(block));
                ++found;
                continue;
            }
            source.currentPart = CBlockSource::kNoPart;
        }
        if (source.candidates.empty()) {
            for (std::uint16_t part = 0; part < m_partCount && part < source.hasPart.size(); ++part) {
                tagRequestedBlock probe;
                if (source.hasPart[part] && FindFreeBlockInPart(part, probe))
                    source.candidates.push_back(part);
            }
            if (source.candidates.empty())
                break;
        }
        const std::uint32_t r = m_random() % 32768;
        const auto n = static_cast<std::uint32_t>(source.candidates.size());
        // Scales r from 0..32767 to a rank of 1 to n, rounding to the nearest. With n = 5, r = 0
        // gives 1, 16384 gives 3 and 32767 gives 5.
        const std::uint32_t k = (r * (n - 1) + 16383) / 32767 + 1;
        source.currentPart = source.candidates[k - 1];
        source.candidates.erase(source.candidates.begin() + (k - 1));
    }
    return found > 0;
}

// Takes one received block into the buffer and returns the bytes accepted, 0 for a range that is
// invalid or already complete. count goes into m_transferred in either case, so that total can
// exceed the file size.
std::uint32_t CDownloadFile::StoreBlock(std::uint32_t count, const std::uint8_t* data, std::uint32_t first,
                                        std::uint32_t last, tagRequestedBlock* block)
{
    m_transferred += count;
    if (last < first || last >= m_size || IsRangeComplete(first, last, true)) {
        KV_TRACE(5, "IsComplete\n");
        return 0;
    }
    const std::uint32_t length = last - first + 1;
    {
        CAutoLock lock(&m_bufferLock);
        tagBufferedBlock buffered;
        buffered.data.assign(data, data + length);
        buffered.first = first;
        buffered.last = last;
        buffered.block = block;
        auto at = m_bufferList.end();
        // Keeps the buffer ordered by last byte, which lets WriteBuffered join neighbours. The
        // search runs from the back, so a block that follows the earlier ones is placed without a
        // walk.
        while (at != m_bufferList.begin() && std::prev(at)->last >= last)
            --at;
        m_bufferList.insert(at, std::move(buffered));
        m_buffered += length;
    }
    MarkReceived(first, last);
    {
        CAutoLock lock(&m_requestedLock);
        // block may have left m_requested by now, so its address is looked up before anything is
        // read through it.
        if (std::find(m_requested.begin(), m_requested.end(), block) != m_requested.end())
            block->received += length;
    }
    bool gapsLeft = false;
    {
        CAutoLock lock(&m_gapLock);
        gapsLeft = !m_gaps.empty();
    }
    // Written as soon as the threshold is passed: a fast link would
    // otherwise hold seconds of data in memory between two checks.
    if (!gapsLeft || m_buffered > kWriteThreshold)
        WriteBuffered();
    return length;
}

// Removes each request that covers the whole range; one that overlaps it only in part stays. The
// block itself belongs to whoever got it from PickBlocks.
bool CDownloadFile::DropRequested(std::uint32_t first, std::uint32_t last)
{
    CAutoLock lock(&m_requestedLock);
    bool removed = false;
    for (auto it = m_requested.begin(); it != m_requested.end();) {
        if ((*it)->first <= first && (*it)->last >= last) {
            it = m_requested.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

void CDownloadFile::Tick()
{
    if (++m_tickCounter < 10)
        return;
    m_tickCounter = 0;
    if (m_buffered > kWriteThreshold || GetTimestamp() - m_lastWrite > kWriteIntervalMs)
        WriteBuffered();
}

// Writes the buffer out, then acts on the result: a failed run becomes a gap again and stops the
// download, the first complete part is announced, and a file without gaps goes to Finish. False
// also means that there was nothing to write.
bool CDownloadFile::WriteBuffered()
{
    m_lastWrite = GetTimestamp();
    std::vector<bool> touched;
    bool failed = false;
    {
        CAutoLock lock(&m_bufferLock);
        if (m_bufferList.empty())
            return false;
        if (m_status == kNoPartComplete)
            touched.assign(m_partCount, false);
        // Blocks that follow each other on the disk go out in one write: a
        // source sends a part's blocks in order.
        std::vector<std::uint8_t> run;
        while (!m_bufferList.empty()) {
            const std::uint32_t first = m_bufferList.front().first;
            // One less than first makes the first block pass the test below. For first = 0 it
            // wraps to 0xFFFFFFFF, and last + 1 comes back to 0.
            std::uint32_t last = first - 1;
            run.clear();
            while (!m_bufferList.empty() && m_bufferList.front().first == last + 1) {
                tagBufferedBlock& block = m_bufferList.front();
                if (!touched.empty())
                    for (std::uint32_t part = block.first / kPartSize; part <= block.last / kPartSize; ++part)
                        touched[part] = true;
                run.insert(run.end(), block.data.begin(), block.data.end());
                last = block.last;
                m_buffered -= block.last - block.first + 1;
                m_bufferList.pop_front();
            }
            const auto length = static_cast<int>(run.size());
            if (m_file.Seek(first, SEEK_SET) != 0 || m_file.Write(run.data(), length) != length) {
                // What did not reach the disk is missing again, so that the
                // gaps never cover bytes the file does not hold.
                failed = true;
                // m_gapLock is taken here while m_bufferLock is held. The methods here do not nest
                // them the other way round, and must not, or two threads could block each other.
                MarkMissing(first, last);
            }
        }
        if (m_file.GetLength() > m_size)
            m_file.SetLength(m_size);
    }
    if (failed) {
        KV_TRACE(1, "fileshare: writing %s failed: the download stops\n", WCS2FSPath(m_path).c_str());
        RecountCompleted();
        SaveState();
        Stop();
        return false;
    }
    if (m_status == kNoPartComplete) {
        for (std::size_t part = touched.size(); part-- > 0;)
            if (touched[part] && !PartHasGap(static_cast<std::uint16_t>(part), false)) {
                m_status = kPartComplete;
                Announce();
                break;
            }
    }
    SaveState();
    bool gapsLeft = false;
    {
        CAutoLock lock(&m_gapLock);
        gapsLeft = !m_gaps.empty();
    }
    if (!gapsLeft)
        Finish(m_host.GetCompletedFolder());
    return true;
}

void CDownloadFile::Announce()
{
    if (m_announced)
        return;
    m_announced = true;
    CCmdPacket packet;
    packet.PutAttrib("filehash", PW2A(m_hashText));
    packet.PutAttrib("filename", PW2A(m_name));
    packet.PutAttribUL("filesize", m_size);
    packet.PutAttrib("filetype", PW2A(m_typeClass));
    packet.PutAttrib("filedir", WirePath(m_host.GetCompletedFolder() + L"/"));
    m_host.AddP2PFile(packet);
}

void CDownloadFile::Withdraw()
{
    if (!m_announced)
        return;
    m_announced = false;
    CCmdPacket packet;
    packet.PutAttrib("filehash", PW2A(m_hashText));
    m_host.DelP2PFile(packet);
}

// Collects the range from two places, bytes still buffered first and the rest from disk. For 0 to
// 99 with 40 to 59 buffered, the file is read for 0 to 39 and 60 to 99. The gaps are not looked
// at, so the caller has to ask IsRangeComplete first.
bool CDownloadFile::ReadRange(std::uint8_t* destination, std::uint32_t first, std::uint32_t last)
{
    if (last < first)
        return false;
    const std::uint32_t length = last - first + 1;
    std::vector<bool> fetched(length, false);
    // Held through the disk reads as well, so that WriteBuffered cannot move a block from memory
    // to disk or shift the file position in between.
    CAutoLock lock(&m_bufferLock);
    for (const tagBufferedBlock& block : m_bufferList) {
        if (block.last < first || block.first > last)
            continue;
        const std::uint32_t from = std::max(block.first, first);
        const std::uint32_t to = std::min(block.last, last);
        std::copy(block.data.begin() + (from - block.first), block.data.begin() + (to - block.first + 1),
                  destination + (from - first));
        std::fill(fetched.begin() + (from - first), fetched.begin() + (to - first + 1), true);
    }
    for (std::uint32_t i = 0; i < length;) {
        if (fetched[i]) {
            ++i;
            continue;
        }
        std::uint32_t j = i;
        while (j < length && !fetched[j])
            ++j;
        const int want = static_cast<int>(j - i);
        if (m_file.Seek(first + i, SEEK_SET) != 0 || m_file.Read(destination + i, want) != want)
            return false;
        i = j;
    }
    return true;
}

// Buffered parts count as held, which works because ReadRange serves them from memory. There is
// one bit per part, lowest bit first: part 9 is bit 1 of byte 1.
std::vector<std::uint8_t> CDownloadFile::PartMap()
{
    std::vector<std::uint8_t> map((m_partCount + 7u) / 8u, 0);
    for (std::uint16_t part = 0; part < m_partCount; ++part)
        if (!PartHasGap(part, false))
            map[part / 8u] = static_cast<std::uint8_t>(map[part / 8u] | (1u << (part % 8u)));
    return map;
}

void CDownloadFile::WritePartMap(CCmdPacket& packet)
{
    const std::vector<std::uint8_t> map = PartMap();
    packet.PutAttribDT(reinterpret_cast<const char*>(map.data()), static_cast<std::uint32_t>(map.size()));
}

// Moves the file under the first free name. A number already at the end is carried on: when
// film(3).avi is taken, film(4).avi follows, not film(3)(1).avi. m_path changes only on success.
bool CDownloadFile::MoveTo(const std::wstring& folder)
{
    const std::size_t dot = m_name.find_last_of(L'.');
    std::wstring base = dot == std::wstring::npos ? m_name : m_name.substr(0, dot);
    const std::wstring extension = dot == std::wstring::npos ? std::wstring() : m_name.substr(dot + 1);
    int n = 0;
    if (!base.empty() && base.back() == L')') {
        const std::size_t open = base.find_last_of(L'(');
        if (open != std::wstring::npos &&
            std::all_of(base.begin() + static_cast<std::ptrdiff_t>(open) + 1, base.end() - 1,
                        [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
            n = static_cast<int>(TextToU32(base.substr(open + 1, base.size() - open - 2)));
            base.erase(open);
        }
    }
    const std::string from = WCS2FSPath(m_path);
    std::wstring name = m_name;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string to = WCS2FSPath(folder + name);
        // Never over a file that is there: the first free name wins, also
        // against another program making one at the same moment.
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ||
            (errno == EXDEV && CopyThenDelete(from, to))) {
            m_path = folder + name;
            return true;
        }
        if (errno != EEXIST)
            return false;
        ++n;
        const std::wstring number = L"(" + std::to_wstring(n) + L")";
        const std::wstring tail = extension.empty() ? number : number + L"." + extension;
        std::wstring stem = base;
        // The stem is shortened, so that the number and the extension survive the length limit.
        while (!stem.empty() && WCS2FSPath(stem + tail).size() > kMaxFileNameBytes)
            stem.pop_back();
        name = stem + tail;
    }
    return false;
}

// Checks the file against its hash and moves it to folder. The hash covers the file as a whole and
// does not tell which part is bad, so on a mismatch everything becomes one gap, the announcement
// is withdrawn and the transfers stop.
bool CDownloadFile::Finish(const std::wstring& folder)
{
    std::wstring target = folder;
    if (target.empty() || target.back() != L'/')
        target += L'/';
    m_file.Close();
    FileDigest digest{};
    std::uint32_t size = 0;
    const std::string expected = PW2A(m_hashText);
    if (!ComputeFileHash(m_path, digest, size) || size != m_size || DigestToText(digest, true) != expected) {
        KV_TRACE(1, "fileshare: %s does not match its hash %s: downloaded again\n", WCS2FSPath(m_path).c_str(),
                 expected.c_str());
        {
            CAutoLock lock(&m_gapLock);
            m_gaps.assign(1, Gap(0, m_size - 1));
        }
        m_status = kNoPartComplete;
        m_file.Open(m_path, "r+b");
        RecountCompleted();
        SaveState();
        Withdraw();
        Stop();
        return false;
    }
    // Taken before MoveTo changes m_path, since the state file stays beside the old part file.
    const std::wstring metPath = MetPath();
    if (!MoveTo(target)) {
        KV_TRACE(1, "fileshare: %s cannot be moved to %s\n", WCS2FSPath(m_path).c_str(), WCS2FSPath(target).c_str());
        return false;
    }
    ::unlink(WCS2FSPath(metPath).c_str());
    m_folder = FolderOfPath(m_path);
    m_status = kComplete;
    RecountCompleted();
    return true;
}

void CDownloadFile::Pause()
{
    if (m_status == kComplete || m_paused)
        return;
    m_paused = true;
    m_host.PauseTransfers(m_hashText);
}

void CDownloadFile::Resume()
{
    // Undoes a Stop as well as a Pause; Stop sets both flags.
    if (!m_paused && !m_stopped)
        return;
    m_paused = false;
    m_stopped = false;
    m_host.ResumeTransfers(m_hashText);
}

void CDownloadFile::Stop()
{
    m_paused = true;
    m_host.StopTransfers(m_hashText);
    m_stopped = true;
    m_rate = 0;
    Refresh();
}

void CDownloadFile::Refresh()
{
    RecountCompleted();
    m_rate = m_host.GetTransferRate(m_hashText);
    m_host.RedrawDownload(*this);
}

// Asks for sources at most once per interval. A value of 0 in m_lastSourceRequest means ask at
// once, and a call while paused resets it to that, so a resumed download does not wait out the old
// interval.
void CDownloadFile::AskSources()
{
    if (m_paused) {
        m_lastSourceRequest = 0;
        return;
    }
    const std::uint32_t now = GetTimestamp();
    // A clock that has wrapped or gone back would make the unsigned difference huge; the interval
    // starts anew instead.
    if (now < m_lastSourceRequest)
        m_lastSourceRequest = now;
    if (m_lastSourceRequest == 0 || now - m_lastSourceRequest > kSourceIntervalMs) {
        m_host.GetP2PSource(PW2A(m_hashText));
        m_lastSourceRequest = now;
    }
}

// Paints in layers, later ones covering earlier: the done colour, the gaps, then the requested
// ranges. Ends are passed exclusive, hence the + 1 on the inclusive bounds.
void CDownloadFile::FillBar(CBarShader& shader, int width, int height, bool flat)
{
    const bool active = m_status == kPartComplete || m_status == kNoPartComplete;
    const BarColour progress = flat ? BarRgb(0, 150, 0) : BarRgb(0, 224, 0);
    const BarColour gapColour = active ? BarRgb(255, 0, 0) : BarRgb(191, 64, 64);
    const BarColour requestedColour = active ? BarRgb(255, 208, 0) : BarRgb(191, 168, 64);
    const BarColour done =
        active ? (flat ? BarRgb(0, 0, 0) : BarRgb(104, 104, 104)) : (flat ? BarRgb(64, 64, 64) : BarRgb(116, 116, 116));
    shader.SetHeight(height);
    shader.SetWidth(width);
    shader.SetFileSize(m_size);
    shader.Fill(done);
    if (m_status == kComplete) {
        shader.FillRange(0, m_size, progress);
        return;
    }
    for (const Gap& gap : Gaps())
        shader.FillRange(gap.first, gap.second + 1, gapColour);
    CAutoLock lock(&m_requestedLock);
    // The received front of a block keeps the colour beneath, so the requested colour shrinks from
    // the left as data arrives.
    for (const tagRequestedBlock* block : m_requested)
        shader.FillRange(block->first + block->received, block->last + 1, requestedColour);
}

int CDownloadFile::CompletedLineWidth(int width)
{
    if (m_size == 0)
        return 0;
    RecountCompleted();
    // Rounded to the nearest pixel: a width of 200 with a quarter of the file received gives 50.
    return static_cast<int>(std::lround(static_cast<double>(width) * m_completed / m_size));
}
