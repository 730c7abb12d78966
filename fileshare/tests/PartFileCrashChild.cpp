// Stores a file into a part file in picking order, as a download does, and
// says after each block how many bytes it has stored; it goes on only when
// told to (a byte on standard input), so that the test kills it at a known
// point. Arguments: cache folder (ending with "/"), download folder, source
// file.
#include <cstdio>
#include <string>
#include <vector>

#include "ContentHash.h"
#include "DownloadFile.h"
#include "FileShareTestSupport.h"
#include "SearchFile.h"

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string bytes = ReadFile(argv[3]);
    CContentHasher hasher;
    FileDigest digest{};
    hasher.Update(bytes.data(), bytes.size());
    hasher.Final(digest);
    CFakeDownloadHost host(FSPath2WCS(argv[1]), FSPath2WCS(argv[2]));
    CCmdPacket packet;
    packet.PutAttrib("filehash", DigestToText(digest, true));
    packet.PutAttribUL("filesize", static_cast<std::uint32_t>(bytes.size()));
    packet.PutAttrib("filename", "crash.bin");
    CDownloadFile file(host, CSearchFile(packet));
    if (!file.OpenNew())
        return 3;
    file.SetRandomSeed(1234);
    CBlockSource from;
    from.hasPart.assign(file.GetPartCount(), true);
    std::uint64_t stored = 0;
    for (;;) {
        std::vector<std::unique_ptr<tagRequestedBlock>> blocks;
        if (!file.PickBlocks(from, blocks, 3))
            break;
        for (auto& block : blocks) {
            stored += file.StoreBlock(block->last - block->first + 1,
                                      reinterpret_cast<const std::uint8_t*>(bytes.data()) + block->first, block->first,
                                      block->last, block.get());
            file.DropRequested(block->first, block->last);
            std::printf("stored %llu\n", static_cast<unsigned long long>(stored));
            std::fflush(stdout);
            if (std::getchar() == EOF)
                return 4;
        }
    }
    std::printf("done\n");
    return 0;
}
