#pragma once
// The decisions of the picture page: the chosen picture's name, the size
// limit of an own picture and what the message manager is asked to do.
//
// Threads: user-interface thread.
#include <cstdint>
#include <string>

#include "shell/PageOwner.h"

class CPictureSettings {
public:
    // The largest own picture the server takes.
    static constexpr std::uint32_t kMaxPictureBytes = 1048575;
    // Shown when the message manager does not take the chosen file.
    static constexpr const wchar_t* kRefusedPicture = L"该图片不能设为个人图片，请选择BMP、JPG、GIF或ICO格式的图片。";

    explicit CPictureSettings(IShellPageOwner& owner) : m_owner(owner) {}

    // The picture list reported a selection (an empty name: none).
    void SetPictureName(const std::wstring& name);
    const std::wstring& PictureName() const { return m_name; }
    bool IsModified() const { return m_modified; }

    // The page's apply: no name clears the own picture; a picture of the
    // application's "pics" folder over the limit, or one the message manager
    // does not take, is refused with its message.
    bool Apply();
    std::wstring PicturePath() const;

private:
    IShellPageOwner& m_owner;
    std::wstring m_name;
    bool m_modified = false;
};
