#pragma once
// The temporary index file of a recording: the INDX block, kept in a file of
// its own while recording and copied into the recording when it is finished.
// It lies beside the recording as "<n>_avc.idx", n the first number whose
// file could be created exclusively, so that writers of several processes
// recording into one folder never share one.
//
// Threads: the writer's owner (StartRecord and StopRecord).
#include <cstdint>
#include <string>
#include <vector>

#include "base/LockedFile.h"
#include "interfaces/KVCRecordFormat.h"

namespace kvrecord {

class CIndexFile {
public:
    ~CIndexFile();

    // Creates the file beside recordingPath (ANSI text) with the 12-byte
    // INDX head, M and L 0.
    bool Create(const std::string& recordingPath);
    // Appends one stream block.
    bool AppendStream(const KVC_STREAM_HEAD& head, const std::vector<KVC_INDEX_ENTRY>& entries);
    // Writes M and L into the head and closes the file.
    bool Finish(std::uint32_t streamCount);
    // Appends the whole file to out in pieces of 8192 bytes.
    bool CopyTo(CLockedFile& out);
    // Closes and deletes the file, if it was created.
    void Remove();

    const std::string& GetPath() const { return m_path; }

private:
    CLockedFile m_file;
    std::string m_path;  // ANSI text; empty until created
    std::uint32_t m_length = 0;  // L, known once finished
};

// The folder part of an ANSI path, with its trailing '/'; "" for a bare
// name. Only '/' separates: in GBK text the byte of '\' may be the second
// half of a character.
std::string AnsiFolderOf(const std::string& path);
// Deletes a file named in ANSI text.
bool RemoveAnsiFile(const std::string& path);

}  // namespace kvrecord
