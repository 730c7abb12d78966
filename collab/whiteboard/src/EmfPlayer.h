#pragma once
// The decoded picture of a document page while its page is current: a
// picture file, or a page metafile (drawn from its one DIB record when that
// is all it holds, else through an SVG rendering). The whole picture is
// kept as pixels of its frame; with useBounds only the header's bounds are
// drawn. Engine thread.
#include <string>

#include "whiteboard/WBBitmap.h"
#include "whiteboard/WBTypes.h"

typedef struct _cairo cairo_t;

class KVWB_API CEmfPlayer {
public:
    virtual ~CEmfPlayer() = default;
    // False, nothing loaded, when the file does not decode.
    bool Load(const std::wstring& path, bool useBounds);
    void Unload();
    bool IsLoaded() const { return static_cast<bool>(m_picture); }
    void Draw(cairo_t* cr, int left, int top, int right, int bottom) const;
    // The part of the picture drawn (picture pixels).
    WBRect Source() const { return m_useBounds ? m_bounds : WBRect{0, 0, m_picture.Width(), m_picture.Height()}; }

private:
    CWBBitmap m_picture;
    WBRect m_bounds;
    bool m_useBounds = false;
};
