#pragma once
// Reads a recording back record by record with the recording library's
// reader, handing each record that carries data to the caller.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/IKVCRead.h"

// False when the file does not open as a recording.
inline bool ForEachRecord(const std::string& path,
                          const std::function<void(int kind, const std::uint8_t* data, int length)>& record)
{
    IKVCReadFactory* reader = nullptr;
    if (!CreateKVCReadFactory(&reader) || !reader->Open(path.c_str(), nullptr))
        return false;
    std::vector<std::uint8_t> buffer(1 << 16);
    while (!reader->IsEnd()) {
        KVC_RECORD_HEAD head;
        const int n = reader->ReadRecordHeader(&head);
        if (n < 0 || n > static_cast<int>(buffer.size()) || (n > 0 && reader->ReadRecordData(buffer.data(), n) != n))
            break;
        if (n > 0)
            record(head.kind, buffer.data(), n);
    }
    reader->Close();
    return true;
}
