// The file sharing's two heavy paths against a peer measured in the same run:
// the content hash of 1 GiB against OpenSSL's own MD4 command over the same
// file (at least 0.8 of its speed), and storing 256 MiB received as 20,480-
// byte blocks in picking order into a part file, ticked as the engine ticks,
// against one sequential write per block (at least 0.5 of its speed, with at
// most 16 MiB of memory above the start). Prints the figures and PASS or
// FAIL; the exit code is 0 only when both pass.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ContentHash.h"
#include "DownloadFile.h"
#include "SearchFile.h"
#include "base/TextConv.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Resident memory in KiB.
long ResidentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// The bytes of the file at an offset, made as they are asked for, so that
// the source takes no memory.
void FillBlock(std::uint8_t* out, std::uint32_t first, std::uint32_t length)
{
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint32_t x = (first + i) * 2654435761u;
        out[i] = static_cast<std::uint8_t>(x >> 24);
    }
}

class CBenchHost : public IDownloadFileHost {
public:
    CBenchHost(std::wstring cache, std::wstring done) : m_cache(std::move(cache)), m_done(std::move(done)) {}
    std::wstring GetCacheFolder() override { return m_cache; }
    std::wstring GetCompletedFolder() override { return m_done; }
    void AddP2PFile(CCmdPacket&) override {}
    void DelP2PFile(CCmdPacket&) override {}
    void GetP2PSource(const std::string&) override {}
    void PauseTransfers(const std::wstring&) override {}
    void ResumeTransfers(const std::wstring&) override {}
    void StopTransfers(const std::wstring&) override {}
    std::uint32_t GetTransferRate(const std::wstring&) override { return 0; }
    void RedrawDownload(CDownloadFile&) override {}

private:
    std::wstring m_cache;
    std::wstring m_done;
};

bool HashBench(const std::string& folder)
{
    const std::string path = folder + "/gib.bin";
    {
        std::vector<std::uint8_t> chunk(1 << 20);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        for (std::uint32_t mib = 0; mib < 1024; ++mib) {
            FillBlock(chunk.data(), mib << 20, static_cast<std::uint32_t>(chunk.size()));
            std::fwrite(chunk.data(), 1, chunk.size(), out);
        }
        std::fclose(out);
    }
    // Both read the file from the page cache: it was just written, and each
    // side reads it once before its measured run.
    FileDigest digest{};
    std::uint32_t size = 0;
    ComputeFileHash(FSPath2WCS(path), digest, size);
    const std::string command = "openssl dgst -md4 -provider legacy " + path + " > /dev/null";
    if (std::system(command.c_str()) != 0) {
        std::printf("hash: FAIL (openssl dgst -md4 -provider legacy does not run)\n");
        return false;
    }
    auto start = Clock::now();
    const bool hashed = ComputeFileHash(FSPath2WCS(path), digest, size);
    const double ours = Seconds(start);
    start = Clock::now();
    std::system(command.c_str());
    const double theirs = Seconds(start);
    std::filesystem::remove(path);
    const double ratio = theirs / ours;
    const bool pass = hashed && ratio >= 0.8;
    std::printf("hash 1 GiB: ours %.2f s (%.0f MiB/s), openssl %.2f s (%.0f MiB/s), ratio %.2f (>= 0.80): %s\n", ours,
                1024 / ours, theirs, 1024 / theirs, ratio, pass ? "PASS" : "FAIL");
    return pass;
}

bool StoreBench(const std::string& folder)
{
    constexpr std::uint32_t kSize = 256u << 20;
    constexpr std::uint32_t kBlock = CDownloadFile::kBlockSize;
    std::vector<std::uint8_t> block(kBlock);

    // The peer: each block written where it belongs, one write and flush each,
    // in file order.
    auto start = Clock::now();
    {
        std::FILE* out = std::fopen((folder + "/sequential.bin").c_str(), "wb");
        for (std::uint32_t at = 0; at < kSize; at += kBlock) {
            FillBlock(block.data(), at, kBlock);
            std::fwrite(block.data(), 1, kBlock, out);
            std::fflush(out);
        }
        std::fclose(out);
    }
    const double sequential = Seconds(start);
    std::filesystem::remove(folder + "/sequential.bin");

    std::filesystem::create_directories(folder + "/cache");
    std::filesystem::create_directories(folder + "/done");
    CBenchHost host(FSPath2WCS(folder + "/cache/"), FSPath2WCS(folder + "/done"));
    CCmdPacket packet;
    // The content is never checked here: the last block is not stored, so
    // the file is not finished and the measure is the storing alone.
    packet.PutAttrib("filehash", "0123456789ABCDEF0123456789ABCDEF");
    packet.PutAttribUL("filesize", kSize);
    packet.PutAttrib("filename", "bench.bin");
    CDownloadFile file(host, CSearchFile(packet));
    if (!file.OpenNew()) {
        std::printf("store: FAIL (no part file)\n");
        return false;
    }
    file.SetRandomSeed(42);
    CBlockSource from;
    from.hasPart.assign(file.GetPartCount(), true);
    const long before = ResidentKiB();
    long peak = before;
    std::uint64_t stored = 0;
    std::uint32_t sinceTick = 0;
    start = Clock::now();
    for (;;) {
        std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
        if (!file.PickBlocks(from, blocks, 3))
            break;
        for (auto& asked : blocks) {
            const std::uint32_t length = asked->last - asked->first + 1;
            if (asked->last == kSize - 1) {
                file.DropRequested(asked->first, asked->last);
                continue;
            }
            FillBlock(block.data(), asked->first, length);
            stored += file.StoreBlock(length, block.data(), asked->first, asked->last, asked.get());
            file.DropRequested(asked->first, asked->last);
            // The engine ticks once a second; a LAN brings some 5,000 blocks
            // in that time.
            if (++sinceTick == 5000) {
                sinceTick = 0;
                file.Tick();
                peak = std::max(peak, ResidentKiB());
            }
        }
        if (stored + kBlock >= kSize)
            break;
    }
    file.WriteBuffered();
    const double ours = Seconds(start);
    peak = std::max(peak, ResidentKiB());
    file.Close(true);
    const double ratio = sequential / ours;
    const long growth = (peak - before) / 1024;
    const bool pass = ratio >= 0.5 && peak - before <= 16 * 1024;
    std::printf(
        "store 256 MiB: ours %.2f s, sequential writes %.2f s, ratio %.2f (>= 0.50), memory +%ld MiB "
        "(<= 16): %s\n",
        ours, sequential, ratio, growth, pass ? "PASS" : "FAIL");
    return pass;
}

}  // namespace

int main()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fileshare-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return 2;
    const bool hashed = HashBench(pattern);
    const bool stored = StoreBench(pattern);
    std::filesystem::remove_all(pattern);
    std::printf("%s\n", hashed && stored ? "PASS" : "FAIL");
    return hashed && stored ? 0 : 1;
}
