#pragma once
// The bar of a download's progress: byte ranges of the file with a colour
// each, turned into one colour per pixel column of a bar of a given width.
// Where one column covers several ranges their colours are blended by the
// bytes each covers. The painting (the raised rows of the shading table)
// belongs to the window that shows the bar.
//
// Threads: one owner at a time (the window that paints).
#include <cstdint>
#include <map>
#include <vector>

// A colour as Windows packs it: red in the low byte, then green, then blue.
using BarColour = std::uint32_t;
constexpr BarColour BarRgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

class CBarShader {
public:
    void SetWidth(int width);
    void SetHeight(int height);
    // Also drops every span: offsets of another size mean nothing.
    void SetFileSize(std::uint32_t size);
    // The whole file in one colour.
    void Fill(BarColour colour);
    // [start, end) in bytes, end cut to the size.
    void FillRange(std::uint32_t start, std::uint32_t end, BarColour colour);

    const std::map<std::uint32_t, BarColour>& Spans() const { return m_spans; }
    // One colour for each of the width's columns, left to right.
    std::vector<BarColour> Columns() const;
    // The brightness of each row pair from the edges in (0 at the edges, 1
    // in the middle); one entry of 1 for bars of one or two rows, whose
    // shading would divide by zero.
    std::vector<float> ShadingTable() const;

private:
    void Rescale();
    BarColour ColourAt(std::uint32_t offset) const;

    int m_width = 0;
    int m_height = 0;
    std::uint32_t m_size = 1;
    double m_pixelsPerByte = 0;
    double m_bytesPerPixel = 0;
    std::map<std::uint32_t, BarColour> m_spans;
};
