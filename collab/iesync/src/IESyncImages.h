#pragma once
// The tool-bar pictures of every co-browsing window of the process, read
// once from "Languages/qov_ie_24x25.bmp" below the program folder: seven
// images of 24 x 25 (back, forward, stop, refresh, go and every tab, close
// tab, full screen). The main window keeps three windows alive for its life
// and a vodozad opens and closes more: the images stay while one window
// holds them. A missing file leaves them empty; the buttons work without.
//
// User-interface thread.
#include <vector>

#include <wx/image.h>

class CIESyncImages {
public:
    enum { BACK, FORWARD, STOP, REFRESH, GO, CLOSE, FULL_SCREEN, COUNT };
    static constexpr int kWidth = 24;
    static constexpr int kHeight = 25;

    CIESyncImages();
    ~CIESyncImages();
    CIESyncImages(const CIESyncImages&) = delete;
    CIESyncImages& operator=(const CIESyncImages&) = delete;

    // An empty image when the file held none of that index.
    const wxImage& Get(int index) const;
    int Count() const;
};
