#pragma once
// The pictures of the board windows. The two icon lists ("qov_wb_16x16.bmp"
// and "qov_wb_28x28.bmp" below the program's "Languages" folder, cut into
// squares with the mask colour RGB(255, 0, 255)) are shared by every board
// window of the process: the first holder loads them, the last one frees
// them, so closing one board leaves the icons of the others. A missing file
// leaves its list empty; the buttons work without icons.
//
// User-interface thread.
#include <wx/cursor.h>
#include <wx/image.h>

#include "whiteboard/WBBitmap.h"

class CWBImages {
public:
    CWBImages();
    ~CWBImages();
    CWBImages(const CWBImages&) = delete;
    CWBImages& operator=(const CWBImages&) = delete;

    // An empty image when the list holds none of that index.
    const wxImage& Icon16(int index) const;
    const wxImage& Icon28(int index) const;
    // How many windows hold the lists now.
    static int Holders();
    static int Count16();
    static int Count28();
};

// The colour bar's "more" picture; empty when the file is missing.
wxImage LoadColorButtonPicture();
// A tool cursor by resource id (9001, 9003, 9005, 9009, 9012).
wxCursor WBCursor(int id);
// The compiled-in pictures by resource id (9010, 9023-9027).
wxImage WBPicture(int id);
// The pointer as the engine draws it.
CWBBitmap WBPointerBitmap();
// wx and cairo pictures, pixel for pixel (alpha dropped).
CWBBitmap ImageToBitmap(const wxImage& image);
wxImage BitmapToImage(const CWBBitmap& bitmap);
