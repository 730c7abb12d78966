/*
 * Cuts the picture strip into button images and shares them between windows by counting holders.
 * The first CIESyncImages loads the strip, the last one to go frees it, and Get and Count read the
 * shared list.
 */
#include "IESyncImages.h"

#include <wx/filefn.h>

#include "base/Paths.h"

namespace {

struct Shared {
    int holders = 0;
    std::vector<wxImage> images;
};

Shared& TheShared()
{
    static Shared shared;
    return shared;
}

void Load(std::vector<wxImage>& images)
{
    const wxString path = GetAplicationPath() + L"Languages/qov_ie_24x25.bmp";
    wxImage strip;
    // On failure the list stays empty, and Get answers with its empty image.
    if (!wxFileExists(path) || !strip.LoadFile(path, wxBITMAP_TYPE_BMP) || !strip.IsOk())
        return;
    // Set before cutting, since GetSubImage carries the mask over to each piece.
    strip.SetMaskColour(255, 0, 255);
    // A remainder narrower than 24 is dropped: a strip 170 wide gives 7 images.
    for (int x = 0; x + CIESyncImages::kWidth <= strip.GetWidth(); x += CIESyncImages::kWidth)
        images.push_back(strip.GetSubImage(
            wxRect(x, 0, CIESyncImages::kWidth, std::min(strip.GetHeight(), CIESyncImages::kHeight))));
}

}  // namespace

CIESyncImages::CIESyncImages()
{
    Shared& s = TheShared();
    if (s.holders++ == 0)
        Load(s.images);
}

CIESyncImages::~CIESyncImages()
{
    Shared& s = TheShared();
    if (--s.holders == 0)
        s.images.clear();
}

const wxImage& CIESyncImages::Get(int index) const
{
    static const wxImage none;
    const Shared& s = TheShared();
    return index >= 0 && index < static_cast<int>(s.images.size()) ? s.images[static_cast<std::size_t>(index)] : none;
}

int CIESyncImages::Count() const
{
    return static_cast<int>(TheShared().images.size());
}
