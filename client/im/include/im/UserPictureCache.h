#pragma once
// CUserPictureCache: the users' pictures kept in "tqa_user_image" of the
// application folder, per user id the picture file "<uid>.<TYPE>" and the
// picture block "<uid>_pic" as last received from or sent to the server.
//
// The picture block, read and written field by field, big-endian:
//   type    string (32-bit length L = text + 1, then L bytes ending in 0):
//           "BMP", "JPG", "GIF" or "ICO"
//   length  32-bit: the picture file's length before packing
//   data    the rest: the file packed with ZipData, GIF data as they stand
// Clients of every version read each other's blocks through the server, so
// the layout and the packing must not change.
//
// A received block names a file and sizes an allocation: it is checked whole
// before anything is written (type one of the four in any case, stated
// length within the cap, data expanding to exactly that length, GIF data
// exactly that long).
//
// Threads: user-interface thread; no state besides the folder.
#include <cstdint>
#include <string>

class CUserPictureCache {
public:
    struct CPicture {
        std::string type;  // as the block carries it
        std::string bytes;
    };

    // The cache folder, ending with '/'; made when missing.
    void SetFolder(const std::wstring& folder);
    const std::wstring& GetFolder() const { return m_folder; }

    // The first "<uid>.*" of the folder; empty when none.
    std::wstring FindPictureFile(std::uint32_t userid) const;
    std::wstring BlockFile(std::uint32_t userid) const;
    // The server's fingerprint of the cached block (GetFileMD5); empty when
    // there is no picture file.
    std::string CachedFingerprint(std::uint32_t userid) const;

    // Reads a received block; false with the reason when it is refused.
    static bool ReadBlock(const char* block, std::uint32_t len, std::uint32_t cap, CPicture& out, std::string& why);
    // The block of a picture; empty when it cannot be packed.
    static std::string BuildBlock(const std::string& type, const std::string& bytes);
    // The block type for a file's extension (any case): "bmp" BMP, "jpg" or
    // "jpeg" JPG, "gif" GIF, "ico" ICO; empty for any other or none.
    static std::string TypeForPath(const std::wstring& path);

    // Deletes every "<uid>.*"; false when one cannot be deleted.
    bool DeletePictures(std::uint32_t userid);
    // Writes the block file and the picture file; the picture's path, empty
    // when a file cannot be written.
    std::wstring Store(std::uint32_t userid, const std::string& block, const CPicture& picture);
    bool WriteBlock(std::uint32_t userid, const std::string& block);
    // The own picture file, a copy of path named with its extension as it
    // stands; false when it cannot be copied.
    bool CopyPicture(std::uint32_t userid, const std::wstring& path);

private:
    std::wstring m_folder;
};
