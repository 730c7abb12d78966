#pragma once
// Shared helpers of the skin tests: a scratch folder that skin files and
// pictures are written to, and the store pointed at it.
#include <string>

#include <wx/image.h>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    // Folder path ending with '/'.
    const std::wstring& Path() const { return m_path; }
    void Write(const std::string& name, const std::string& bytes) const;
    void WritePicture(const std::string& name, int w, int h, unsigned char r = 10, unsigned char g = 20,
                      unsigned char b = 30) const;

private:
    std::wstring m_path;
};
