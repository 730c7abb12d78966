/*
 * Holds one picture read from a file and draws it stretched to a rectangle. Both forms of Load end
 * in LoadFrom, which drops the old picture first, so a failed load leaves the object empty. The
 * size is kept in hundredths of a millimetre, worked out from the pixels and the resolution.
 */
#include "shell/OlePicture.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>

#include "ui/Gdi.h"

namespace {

// Dots per inch of the picture along one axis; 96 when it names none.
double Resolution(const wxImage& image, const char* option)
{
    if (!image.HasOption(option))
        return 96.0;
    double dpi = image.GetOptionInt(option);
    if (dpi <= 0)
        return 96.0;
    // Dots per centimetre become dots per inch: 40 gives 101.6.
    if (image.HasOption(wxIMAGE_OPTION_RESOLUTIONUNIT) &&
        image.GetOptionInt(wxIMAGE_OPTION_RESOLUTIONUNIT) == wxIMAGE_RESOLUTION_CM)
        dpi *= 2.54;
    return dpi;
}

}  // namespace

bool COlePicture::LoadFrom(const std::wstring& path)
{
    Free();
    EnsureImageHandlers();
    if (!wxFileName::FileExists(path) || wxFileName::GetSize(path) > kMaxFileBytes)
        return false;
    wxFileInputStream in(path);
    if (!in.IsOk())
        return false;
    // A file that is no picture is an expected case here, not a fault to
    // pop up.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_ANY) || !image.IsOk())
        return false;
    m_image = image;
    // An inch is 2540 hundredths of a millimetre, so 192 pixels at 96 dots per inch give 5080.
    // Adding 0.5 before the cast rounds to the nearest whole number.
    m_width = static_cast<long>(image.GetWidth() * 2540.0 / Resolution(image, wxIMAGE_OPTION_RESOLUTIONX) + 0.5);
    m_height = static_cast<long>(image.GetHeight() * 2540.0 / Resolution(image, wxIMAGE_OPTION_RESOLUTIONY) + 0.5);
    return true;
}

bool COlePicture::Load(const std::wstring& path)
{
    return LoadFrom(path);
}

bool COlePicture::Load(UINT resourceId, const std::wstring& resourceFolder)
{
    wxString found;
    if (!wxDir::Exists(resourceFolder)) {
        Free();
        return false;
    }
    wxDir dir(resourceFolder);
    // The number is the file's base name and the extension is left open: id 120 takes the first
    // file that matches 120.*.
    if (!dir.IsOpened() || !dir.GetFirst(&found, wxString::Format("%u.*", resourceId), wxDIR_FILES)) {
        Free();
        return false;
    }
    return LoadFrom(wxFileName(resourceFolder, found).GetFullPath().ToStdWstring());
}

void COlePicture::Free()
{
    m_image.Destroy();
    m_width = 0;
    m_height = 0;
}

bool COlePicture::Render(wxDC& dc, const CRect& rect) const
{
    if (IsEmpty() || rect.Width() <= 0 || rect.Height() <= 0)
        return false;
    const wxImage scaled = m_image.Scale(rect.Width(), rect.Height(), wxIMAGE_QUALITY_BILINEAR);
    dc.DrawBitmap(wxBitmap(scaled), rect.left, rect.top, true);
    return true;
}
