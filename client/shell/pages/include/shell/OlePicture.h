#pragma once
// COlePicture: one picture loaded from a file or a program resource, in any
// format the toolkit's image decoders read, with its size in HIMETRIC units
// (hundredths of a millimetre) as the picture's own resolution gives it
// (96 dots per inch when it names none).
//
// Threads: user-interface thread.
#include <string>

#include <wx/dc.h>
#include <wx/image.h>

#include "ui/WinTypes.h"

class COlePicture {
public:
    // Files larger than this are not pictures a profile window shows.
    static constexpr long long kMaxFileBytes = 64ll << 20;

    COlePicture() = default;
    ~COlePicture() { Free(); }
    COlePicture(const COlePicture&) = delete;
    COlePicture& operator=(const COlePicture&) = delete;

    // False (and empty) when the file cannot be read or is not a picture.
    bool Load(const std::wstring& path);
    // A picture of the program's "IMAGE" resources: the file of that id in
    // the resource folder ("<id>.*"); false when there is none.
    bool Load(UINT resourceId, const std::wstring& resourceFolder);
    void Free();
    bool IsEmpty() const { return !m_image.IsOk(); }

    // Draws the whole picture stretched into the rectangle; false when empty.
    bool Render(wxDC& dc, const CRect& rect) const;

    long WidthHimetric() const { return m_width; }
    long HeightHimetric() const { return m_height; }
    const wxImage& Image() const { return m_image; }

private:
    bool LoadFrom(const std::wstring& path);

    wxImage m_image;
    long m_width = 0;
    long m_height = 0;
};
