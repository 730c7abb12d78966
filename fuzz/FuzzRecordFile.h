#pragma once
// The recording library takes files by path: each fuzz input becomes a file
// of its own process in the system's temporary folder, and a reading loop
// with seeks runs over whatever the reader accepts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "interfaces/IKVCRead.h"

// In memory where the system has such a folder: the repairer cuts and
// extends its file, which a journaling file system makes slow.
inline const std::string& FuzzRecordPath()
{
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/kvrecord-fuzz-" + std::to_string(::getpid()) + ".kvc";
    return path;
}

inline bool WriteFuzzRecord(const std::vector<std::uint8_t>& bytes)
{
    // A new file each time: on a disk, one truncated and written again is
    // written back at once.
    std::remove(FuzzRecordPath().c_str());
    std::FILE* f = std::fopen(FuzzRecordPath().c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

class CFuzzReplay : public IKVCReadEvent {
public:
    void OnReadRecord(int, KVC_RECORD_HEAD* head, std::uint8_t* data, int length) override
    {
        if (!head || length < 0 || (length > 0 && !data))
            __builtin_trap();
        for (int i = 0; i < length; ++i)
            sum += data[i];
    }
    unsigned sum = 0;
};

// Opens the file, reads it through, and seeks to each of the given times.
inline void ReadFuzzRecord(const std::vector<std::uint32_t>& seeks)
{
    CFuzzReplay replay;
    IKVCReadFactory* reader = nullptr;
    if (!CreateKVCReadFactory(&reader))
        return;
    if (reader->Open(FuzzRecordPath().c_str(), &replay)) {
        std::vector<std::uint8_t> buffer;
        std::size_t pass = 0;
        do {
            int records = 0;
            while (!reader->IsEnd() && ++records < 100000) {
                KVC_RECORD_HEAD head;
                const int length = reader->ReadRecordHeader(&head);
                if (length < 0) {
                    if (!reader->IsEnd())
                        __builtin_trap();
                    break;
                }
                buffer.resize(static_cast<std::size_t>(length) + 1);
                if (length > 0 && reader->ReadRecordData(buffer.data(), length) != length)
                    break;
            }
            reader->GetCurrentTime();
            reader->GetTotalTime();
            if (pass < seeks.size())
                reader->Seek(seeks[pass]);
        } while (pass++ < seeks.size());
    }
    reader->Close();
}
