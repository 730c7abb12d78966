// Draws the session window's pictures compiled into its library: the
// screenshot tool's guide box background (235 x 147), a pale blue head band
// under the title, a blue frame and the camera mark beside the title.
#include <string>

#include "art/ArtCanvas.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using art::Rgba;
    constexpr Rgba kBlue{71, 141, 226, 255};
    art::ArtCanvas guide(235, 147, Rgba{250, 252, 255, 255});
    guide.Gradient(0, 0, 235, 30, Rgba{235, 242, 252, 255}, Rgba{200, 220, 245, 255});
    guide.Frame(0, 0, 235, 147, kBlue);
    guide.Fill(10, 7, 22, 16, kBlue);
    guide.Disc(21, 15, 5, Rgba{235, 242, 252, 255});
    guide.Disc(21, 15, 3, kBlue);
    return art::SaveRgbSource({{"kSessionBitmap29014", &guide}}, "SessionArt.h", argv[1]) ? 0 : 1;
}
