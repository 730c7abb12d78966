#pragma once
// The folder of one board's received document pictures: a 0700 folder of
// its own inside the page folder (itself made 0700 when missing). Names come
// from peers, so only a cleaned base name with a known picture extension
// becomes a file, created exclusively, 0600. Engine thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "whiteboard/WBTypes.h"

class KVWB_API CDocFolder {
public:
    // pageFolder: the page folder as a path of this system, ending in '/'.
    explicit CDocFolder(const std::wstring& pageFolder);
    // Removes the folder with what is left in it.
    ~CDocFolder();
    CDocFolder(const CDocFolder&) = delete;
    CDocFolder& operator=(const CDocFolder&) = delete;

    // Ends in '/'; empty when the folder could not be made.
    const std::wstring& Path() const { return m_path; }
    // "<folder><name>_NNN.<ext>" with the first free number of 001-999, or
    // "" when the extension is not a picture's, nothing is free or the file
    // cannot be written in full.
    std::wstring WriteReceived(const std::wstring& docName, const std::wstring& extension, const std::uint8_t* data,
                               std::size_t size);
    // Moves a regular file of this user (never a link) into the folder as
    // "<name>", or "<name>" with "_N" before its extension when taken.
    // Returns the new path, or "" when the file is not moved.
    std::wstring AdoptFile(const std::wstring& source, const std::wstring& name);
    // Deletes every file in the folder.
    void Empty();

    // The base name, with separators, ".." and control characters replaced.
    static std::wstring CleanName(const std::wstring& name);
    // Lower-cased, when it is one of emf, png, jpg, jpeg, gif, bmp; else "".
    static std::wstring PictureExtension(const std::wstring& extension);

private:
    std::wstring m_path;
};
