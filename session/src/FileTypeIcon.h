#pragma once
// The icon of a file type for the transfer rows: the desktop's content type
// of a name with that extension and its icon in the icon theme; a type the
// theme has no icon for, and an unknown type, get the generic file icon.
//
// User-interface thread (the icon theme belongs to the display).
#include <string>

#include <wx/bitmap.h>

class FileTypeIcon {
public:
    static constexpr int kSmall = 16;

    FileTypeIcon();
    ~FileTypeIcon();
    FileTypeIcon(const FileTypeIcon&) = delete;
    FileTypeIcon& operator=(const FileTypeIcon&) = delete;

    // The extension with or without its leading "."; 0, or -1 for an empty
    // one (no icon then).
    int LoadIcon(const std::wstring& extension, int size = kSmall);
    const wxBitmap& GetIcon() const { return m_icon; }
    // The content type the last LoadIcon found ("text/plain").
    const std::string& GetContentType() const { return m_type; }
    void Destroy();

    // The generic file icon of the theme at that size.
    static wxBitmap GenericIcon(int size = kSmall);

private:
    wxBitmap m_icon;
    std::string m_type;
};
