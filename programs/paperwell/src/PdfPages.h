#pragma once
// The pages of a PDF as pictures, drawn by poppler with cairo on white.
#include <cstdint>
#include <functional>
#include <string>

typedef struct _PopplerDocument PopplerDocument;

class CPdfPages {
public:
    CPdfPages() = default;
    ~CPdfPages();
    CPdfPages(const CPdfPages&) = delete;
    CPdfPages& operator=(const CPdfPages&) = delete;

    // False (with poppler's reason) for a file that is not a PDF, one that
    // needs a password, or one without pages.
    bool Open(const std::string& path, std::string& error);
    int Count() const;
    // Page index (from 0) at dpi: the raster is the page's size in points
    // scaled by dpi / 72, rounded up, as poppler's own tools make it. sink
    // gets rows of 0x00RRGGBB words. False when the page cannot be drawn.
    using Sink = std::function<void(const std::uint8_t* pixels, int width, int height, int stride)>;
    bool Render(int index, int dpi, const Sink& sink) const;

    // Sides a page raster may have; larger pages are not drawn.
    static constexpr int kMaxSide = 20000;

private:
    PopplerDocument* m_doc = nullptr;
};
