/*
 * Runs the optional noise and deinterlace filters of libpostproc over an I420 picture and leaves
 * the result in the caller's buffer. Open makes the context for one picture size, while the filter
 * mode is made in Process when first needed and again when a switch has changed. Close frees both.
 */
#include "videoctrl/VideoPostProcess.h"

#include <cstring>
#include <string>

#include "avcommon/AVLibrary.h"

namespace videoctrl {

CVideoPostProcess::~CVideoPostProcess()
{
    Close();
}

bool CVideoPostProcess::Open(int width, int height, bool denoise, bool deinterlace)
{
    Close();
    const AVLibrary* av = LoadAVLibrary();
    // Odd sizes are refused because the chroma planes have half the width and height.
    if (!av || width <= 0 || height <= 0 || width % 2 || height % 2)
        return false;
    m_context = av->pp_get_context(width, height, PP_FORMAT_420 | PP_CPU_CAPS_AUTO);
    if (!m_context)
        return false;
    m_width = width;
    m_height = height;
    m_work.assign(static_cast<std::size_t>(width) * height * 3 / 2, 0);
    m_denoise = denoise;
    m_deinterlace = deinterlace;
    return true;
}

void CVideoPostProcess::Close()
{
    // What is set was made with the library.
    if (m_mode)
        LoadAVLibrary()->pp_free_mode(m_mode);
    m_mode = nullptr;
    if (m_context)
        LoadAVLibrary()->pp_free_context(m_context);
    m_context = nullptr;
    m_work.clear();
    m_width = m_height = 0;
}

bool CVideoPostProcess::Process(std::uint8_t* picture)
{
    // Each switch is read once, so the mode built below and the flags recorded with it agree even
    // if a switch changes meanwhile.
    const bool denoise = m_denoise.load();
    const bool deinterlace = m_deinterlace.load();
    // With nothing to do the picture stays as it is, and that counts as success.
    if (!m_context || !picture || (!denoise && !deinterlace))
        return true;
    // A context implies the library.
    const AVLibrary* av = LoadAVLibrary();
    if (!m_mode || denoise != m_modeDenoise || deinterlace != m_modeDeinterlace) {
        if (m_mode)
            av->pp_free_mode(m_mode);
        // The filters act on luma and chroma alike (their default); every
        // other value of the mode is libpostproc's default.
        std::string names;
        if (denoise)
            names = "tmpnoise:700:1500:3000";
        if (deinterlace)
            names += names.empty() ? "linblenddeint" : "/linblenddeint";
        // With both switches on the names are tmpnoise:700:1500:3000/linblenddeint. If no mode
        // comes back, m_mode stays null and the next picture tries again.
        m_mode = av->pp_get_mode_by_name_and_quality(names.c_str(), PP_QUALITY_MAX);
        m_modeDenoise = denoise;
        m_modeDeinterlace = deinterlace;
        if (!m_mode)
            return false;
    }
    // The planes follow each other without gaps: at 640 x 480 the luma takes 307200 bytes and each
    // chroma plane 76800, starting at 307200 and 384000.
    const std::size_t y = static_cast<std::size_t>(m_width) * m_height;
    const std::uint8_t* src[3] = {picture, picture + y, picture + y + y / 4};
    std::uint8_t* dst[3] = {m_work.data(), m_work.data() + y, m_work.data() + y + y / 4};
    const int stride[3] = {m_width, m_width / 2, m_width / 2};
    // The filters write to m_work, and the copy afterwards gives the caller the result in place.
    av->pp_postprocess(src, stride, dst, stride, m_width, m_height, nullptr, 0, m_mode, m_context, 0);
    std::memcpy(picture, m_work.data(), m_work.size());
    return true;
}

}  // namespace videoctrl
