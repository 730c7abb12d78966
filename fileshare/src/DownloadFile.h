#pragma once
// One download: the ".part" data file named after the content hash in the
// cache folder, its ".part.met" state file with the byte ranges still
// missing (gaps), the blocks asked from sources and the received blocks not
// yet written. When the last gap closes the file is checked against its
// hash and moved into the download folder under its own name.
//
// Threads: the data path (PickBlocks, StoreBlock, DropRequested, Tick) and
// the loading run on the download engine's thread, which is also where a
// finished file is checked and moved; ReadRange and WritePartMap where the
// sharing side serves other users; AskSources, Refresh, FillBar, Pause,
// Resume and Stop on the user-interface thread. The gap, requested and
// buffer lists have a lock each and no operation holds two at once.
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BarShader.h"
#include "ShareFile.h"
#include "base/CmdPacket.h"
#include "base/CritSec.h"
#include "base/LockedFile.h"

class CDownloadFile;
class CSearchFile;

// A block asked from a source; owned by the transfer session that asked.
struct tagRequestedBlock {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::uint32_t received = 0;
};

// What block picking knows of one source: the parts it has, the part it is
// being asked for (65535: none) and the parts left to choose from.
struct CBlockSource {
    static constexpr std::uint16_t kNoPart = 65535;
    std::uint16_t currentPart = kNoPart;
    std::vector<bool> hasPart;
    std::vector<std::uint16_t> candidates;
};

// What a download needs of its engine and the host.
class IDownloadFileHost {
public:
    // The folder of part files, ending with '/'.
    virtual std::wstring GetCacheFolder() = 0;
    // The folder finished files go to, without a trailing '/'.
    virtual std::wstring GetCompletedFolder() = 0;
    // "ADD_P2PFILE" and "DEL_P2PFILE" through the host's server client.
    virtual void AddP2PFile(CCmdPacket& packet) = 0;
    virtual void DelP2PFile(CCmdPacket& packet) = 0;
    // "GET_P2PSOURCE".
    virtual void GetP2PSource(const std::string& hash) = 0;
    // The engine's transfers of this file.
    virtual void PauseTransfers(const std::wstring& hash) = 0;
    virtual void ResumeTransfers(const std::wstring& hash) = 0;
    virtual void StopTransfers(const std::wstring& hash) = 0;
    virtual std::uint32_t GetTransferRate(const std::wstring& hash) = 0;
    // The download list redraws the file's row.
    virtual void RedrawDownload(CDownloadFile& file) = 0;

protected:
    ~IDownloadFileHost() = default;
};

class CDownloadFile : public CShareFile {
public:
    static constexpr std::uint32_t kBlockSize = 20480;
    static constexpr std::uint32_t kWriteThreshold = 262144;
    static constexpr std::uint32_t kWriteIntervalMs = 60000;
    static constexpr std::uint32_t kSourceIntervalMs = 60000;
    // State files are a few lines of gaps; a bigger one is no state file.
    static constexpr std::size_t kMaxStateFileBytes = 1048576;

    enum Status : std::uint32_t { kPartComplete = 0, kNoPartComplete = 1, kComplete = 9 };

    using Gap = std::pair<std::uint32_t, std::uint32_t>;

    // For loading a state file.
    explicit CDownloadFile(IDownloadFileHost& host);
    // For a new download of a search result (check IsUsable first).
    CDownloadFile(IDownloadFileHost& host, const CSearchFile& item);
    ~CDownloadFile() override;

    bool IsIncomplete() const override { return m_status != kComplete; }
    void Remove(bool deleteFromDisk) override { Close(deleteFromDisk); }

    // The data file and its state file in the cache folder; false when the
    // data file cannot be made.
    bool OpenNew();
    // Reads a state file and opens its data file. False when the state file
    // is refused (no data path is set: it stays on disk) or its data file
    // cannot be opened (the data path is set: Close(true) deletes both).
    bool LoadState(const std::wstring& metPath);
    // Writes the state file over the old one so that a crash leaves one of
    // the two whole; buffered blocks count as missing.
    bool SaveState();
    void Close(bool deleteFiles);
    // Checks the file against its hash and moves it to folder; false when it
    // stays (a mismatch makes every byte missing again and stops it).
    bool Finish(const std::wstring& folder);

    bool PickBlocks(CBlockSource& source, std::vector<std::unique_ptr<tagRequestedBlock>>& blocks, std::uint32_t count);
    std::uint32_t StoreBlock(std::uint32_t count, const std::uint8_t* data, std::uint32_t first, std::uint32_t last,
                             tagRequestedBlock* block);
    bool DropRequested(std::uint32_t first, std::uint32_t last);
    // Once a second on the engine's thread.
    void Tick();
    bool WriteBuffered();
    bool ReadRange(std::uint8_t* destination, std::uint32_t first, std::uint32_t last);
    // One bit a part, set for a part without gaps, bit 0 the lowest.
    std::vector<std::uint8_t> PartMap();
    void WritePartMap(CCmdPacket& packet);
    bool IsRangeComplete(std::uint32_t first, std::uint32_t last, bool countBuffered);

    void Pause();
    void Resume();
    void Stop();
    void Refresh();
    void AskSources();
    // The bar's spans; the completed line's width in pixels for width.
    void FillBar(CBarShader& shader, int width, int height, bool flat);
    int CompletedLineWidth(int width);

    void MarkMissing(std::uint32_t first, std::uint32_t last);
    void MarkReceived(std::uint32_t first, std::uint32_t last);
    void RecountCompleted();
    std::vector<Gap> Gaps();

    void SetRandomSeed(std::uint32_t seed) { m_random.seed(seed); }
    Status GetStatus() const { return m_status; }
    bool IsPaused() const { return m_paused; }
    bool IsStopped() const { return m_stopped; }
    std::uint32_t GetTransferred() const { return m_transferred; }
    std::uint32_t GetCompleted() const { return m_completed; }
    std::uint32_t GetBufferedBytes() const { return m_buffered; }
    double GetProgress() const { return m_progress; }
    std::uint16_t GetPartCount() const { return m_partCount; }

private:
    struct tagBufferedBlock {
        std::vector<std::uint8_t> data;
        std::uint32_t first = 0;
        std::uint32_t last = 0;
        tagRequestedBlock* block = nullptr;
    };

    void SetOfferedName(const std::wstring& name);
    bool FindFreeBlockInPart(std::uint16_t part, tagRequestedBlock& block);
    bool PartHasGap(std::uint16_t part, bool countBuffered);
    void Announce();
    void Withdraw();
    bool MoveTo(const std::wstring& folder);
    std::wstring MetPath() const { return m_path + L".met"; }

    IDownloadFileHost& m_host;
    CCritSec m_gapLock;
    std::vector<Gap> m_gaps;
    CLockedFile m_file;
    CCritSec m_requestedLock;
    std::vector<tagRequestedBlock*> m_requested;
    CCritSec m_bufferLock;
    std::list<tagBufferedBlock> m_bufferList;
    std::uint32_t m_buffered = 0;
    std::uint32_t m_lastWrite = 0;
    std::uint16_t m_partCount = 0;
    std::uint32_t m_transferred = 0;
    std::uint32_t m_completed = 0;
    std::uint32_t m_rate = 0;
    Status m_status = kNoPartComplete;
    bool m_announced = false;
    double m_progress = 0;
    std::uint32_t m_lastSourceRequest = 0;
    bool m_paused = false;
    bool m_stopped = false;
    std::uint32_t m_tickCounter = 0;
    std::minstd_rand m_random;
};
