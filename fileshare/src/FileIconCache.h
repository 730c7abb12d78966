#pragma once
// The small icon of each file extension, asked from the desktop's icon
// source once per extension and then kept by its index in the lists' image
// list. Keys are exact: ".doc" and ".DOC" are two extensions.
//
// Threads: the user-interface thread.
#include <map>
#include <string>

// Where the pictures come from (the window layer's icon theme).
class IFileIconSource {
public:
    // Adds the icon of a normal file with the extension to the image list;
    // its index, -1 when there is no image list.
    virtual int AddIconForExtension(const std::wstring& extension) = 0;
    // Makes the image list anew, empty.
    virtual void ResetImages() = 0;

protected:
    ~IFileIconSource() = default;
};

class CFileIconCache {
public:
    explicit CFileIconCache(IFileIconSource& source) : m_source(source) {}
    int GetIconIndex(const std::wstring& extension);
    void Reset();

private:
    IFileIconSource& m_source;
    std::map<std::wstring, int> m_indexes;
};
