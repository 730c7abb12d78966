// Draws the session window's pictures compiled into its library: the
// screenshot tool's guide box background (235 x 147), a pale blue head band
// under the title, a blue frame and the camera mark beside the title; the
// pictures of the media-file control bar.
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

    // The media-file control bar: the slider's channel (1085), played part
    // (1084) and thumb (1083), the stop button's five pictures (1086) and the
    // play button's two groups of four (1087: pause while playing, then
    // play), each 16 x 16: normal, hovered, pressed, disabled.
    constexpr Rgba kBar{236, 240, 246, 255};
    constexpr Rgba kGrey{150, 158, 170, 255};
    art::ArtCanvas channel(16, 16, kBar);
    channel.Fill(0, 6, 16, 4, Rgba{190, 198, 210, 255});
    channel.Fill(0, 6, 16, 1, kGrey);
    art::ArtCanvas played(16, 16, kBar);
    played.Fill(0, 6, 16, 4, kBlue);
    art::ArtCanvas thumb(8, 16, kBar);
    thumb.Fill(1, 2, 6, 12, Rgba{250, 252, 255, 255});
    thumb.Frame(1, 2, 6, 12, kBlue);
    const Rgba faces[5] = {kBar, Rgba{214, 228, 248, 255}, Rgba{180, 204, 240, 255}, kBar, kBar};
    const Rgba marks[5] = {kBlue, kBlue, Rgba{30, 90, 180, 255}, kGrey, kBlue};
    art::ArtCanvas stop(16 * 5, 16, kBar);
    for (int i = 0; i < 5; ++i) {
        stop.Fill(16 * i, 0, 16, 16, faces[i]);
        stop.Fill(16 * i + 4, 4, 8, 8, marks[i]);
    }
    art::ArtCanvas play(16 * 8, 16, kBar);
    for (int i = 0; i < 8; ++i) {
        const int x = 16 * i;
        play.Fill(x, 0, 16, 16, faces[i % 4]);
        if (i < 4) {
            play.Fill(x + 4, 3, 3, 10, marks[i % 4]);
            play.Fill(x + 9, 3, 3, 10, marks[i % 4]);
        } else {
            for (int j = 0; j < 10; ++j)
                play.Fill(x + 5, 3 + j, 1 + (j < 5 ? j : 9 - j), 1, marks[i % 4]);
        }
    }
    return art::SaveRgbSource({{"kSessionBitmap29014", &guide},
                               {"kSessionBitmap1083", &thumb},
                               {"kSessionBitmap1084", &played},
                               {"kSessionBitmap1085", &channel},
                               {"kSessionBitmap1086", &stop},
                               {"kSessionBitmap1087", &play}},
                              "SessionArt.h", argv[1])
               ? 0
               : 1;
}
