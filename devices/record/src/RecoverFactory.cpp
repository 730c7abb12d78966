/*
 * Repairs a recording that was cut off. Open accepts a file with the right magic whose stored
 * length differs from its real one, and keeps it open for the repair. Start hands that file to a
 * thread, which scans the records, builds the trailer, writes it and closes the file, reporting
 * each stage to the notify object. Release must be the last call, as it deletes the object.
 */
#include "RecoverFactory.h"

#include <new>
#include <string>

#include "RecordScan.h"

namespace kvrecord {

bool CRecoverFactory::Open(const char* path, IRecoverNotify* notify)
{
    if (m_accepted || m_file.IsOpen())
        return false;
    m_notify = notify;
    if (!path || !m_file.Open(std::string(path), std::string("r+b"))) {
        Notify(RECOVER_CANNOT_OPEN, 0);
        return false;
    }
    m_total = m_file.GetLength();
    std::uint8_t bytes[4];
    if (m_file.Read(bytes, 4) != 4)
        return Refuse();
    if (!kvc::IsTag(bytes, kKVCMagic)) {
        Notify(RECOVER_NOT_KVC, 0);
        return Refuse();
    }
    // Shorter than its head, it has no data area to scan; beyond 4 GiB its
    // offsets no longer fit.
    if (m_total < kKVCFileHeadSize || m_total == 0xFFFFFFFFu)
        return Refuse();
    // A stored length equal to the real one marks a finished recording, which needs no repair.
    if (m_file.Seek(kKVCFileLengthOffset, SEEK_SET) != 0 || m_file.Read(bytes, 4) != 4 ||
        kvc::GetU32(bytes) == m_total)
        return Refuse();
    m_accepted = true;
    return true;
}

bool CRecoverFactory::Refuse()
{
    // Closed before the callback runs. With m_accepted still false, Open may then be tried again
    // with another path.
    m_file.Close();
    Notify(RECOVER_REFUSED, 0);
    return false;
}

void CRecoverFactory::Release()
{
    // A running repair finds the file closed at its next operation.
    m_file.Close();
    // The thread uses this object's members, so it must have ended before the delete.
    WaitForStop();
    delete this;
}

bool CRecoverFactory::Start()
{
    if (!m_accepted || m_started)
        return false;
    m_started = StartThread();
    return m_started;
}

int CRecoverFactory::GetTotal()
{
    return static_cast<int>(m_total.load());
}

int CRecoverFactory::GetDone()
{
    return static_cast<int>(m_done.load());
}

void CRecoverFactory::Notify(int state, int value)
{
    if (m_notify)
        m_notify->OnRecoverEvent(state, value);
}

void CRecoverFactory::ThreadProcMain()
{
    Notify(RECOVER_STARTED, 0);
    CScanResult scan;
    ScanRecords(m_file, m_total, [this](std::uint32_t position) {
        m_done = position;
        Notify(RECOVER_SCANNED, static_cast<int>(position));
    }, scan);
    Notify(RECOVER_SCAN_DONE, 0);
    std::vector<std::uint8_t> trailer;
    bool ok = true;
    try {
        trailer = BuildRepairTrailer(scan);
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported as RECOVER_WRITE_FAILED, with nothing written to the
        // file.
        ok = false;
    }
    scan.streams.clear();
    ok = ok && WriteTrailer(scan.dataEnd, trailer);
    m_file.Close();
    Notify(ok ? RECOVER_FINISHED : RECOVER_WRITE_FAILED, 0);
}

bool CRecoverFactory::WriteTrailer(std::uint32_t dataEnd, const std::vector<std::uint8_t>& trailer)
{
    // Summed in 64 bits, so that 0xFFFFFFF0 + 0x20 is refused instead of wrapping to 0x10.
    const std::uint64_t fileLength = static_cast<std::uint64_t>(dataEnd) + trailer.size();
    if (fileLength >= 0xFFFFFFFFu)
        return false;
    // The trailer overwrites a partial last record; SetLength cuts off what remains of it behind
    // the trailer.
    if (m_file.Seek(dataEnd, SEEK_SET) != 0 ||
        m_file.Write(trailer.data(), static_cast<int>(trailer.size())) != static_cast<int>(trailer.size()) ||
        !m_file.SetLength(static_cast<std::int64_t>(fileLength)))
        return false;
    // D before the file length: the file counts as finished only once both
    // are there.
    std::uint8_t bytes[4];
    kvc::PutU32(bytes, dataEnd - static_cast<std::uint32_t>(kKVCFileHeadSize));
    if (m_file.Seek(kKVCDataLengthOffset, SEEK_SET) != 0 || m_file.Write(bytes, 4) != 4)
        return false;
    kvc::PutU32(bytes, static_cast<std::uint32_t>(fileLength));
    return m_file.Seek(kKVCFileLengthOffset, SEEK_SET) == 0 && m_file.Write(bytes, 4) == 4;
}

}  // namespace kvrecord

bool CreateKVCRecoverFactory(IRecoverFactory** factory)
{
    if (!factory)
        return false;
    *factory = new (std::nothrow) kvrecord::CRecoverFactory();
    return *factory != nullptr;
}
