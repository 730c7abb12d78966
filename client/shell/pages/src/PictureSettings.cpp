#include "shell/PictureSettings.h"

#include <filesystem>

#include "base/TextConv.h"

void CPictureSettings::SetPictureName(const std::wstring& name)
{
    m_name = name;
    m_modified = true;
}

std::wstring CPictureSettings::PicturePath() const
{
    return m_owner.Settings().AppFolder() + L"pics/" + m_name;
}

bool CPictureSettings::Apply()
{
    if (!m_modified)
        return true;
    m_modified = false;
    if (m_name.empty()) {
        m_owner.SetOwnPicture(std::wstring());
        return true;
    }
    // The exact file: a name is never taken as a pattern.
    const std::wstring path = PicturePath();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(WCS2FSPath(path), ec);
    if (!ec && size > kMaxPictureBytes) {
        m_owner.ShowMessage(L"个人图片大小不能超过1M。", L"提示", PAGE_ICON::INFORMATION);
        m_modified = true;
        return false;
    }
    if (!m_owner.SetOwnPicture(path)) {
        // Other users' programs show only these types; the file stays in
        // the list and the page stays modified, so another choice applies.
        m_owner.ShowMessage(kRefusedPicture, L"提示", PAGE_ICON::INFORMATION);
        m_modified = true;
        return false;
    }
    return true;
}
