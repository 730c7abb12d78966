// The canvas and file writers of the build-time picture programs. Skin files
// and tests rely on the exact pixels they produce (positions, mask colours),
// so a change to the drawing or the byte layout changes every picture drawn.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace art {

struct Rgba {
    std::uint8_t r, g, b;
    std::uint8_t a = 255;
};

class ArtCanvas {
public:
    ArtCanvas(int w, int h, Rgba fill) : m_w(w), m_h(h), m_px(static_cast<std::size_t>(w * h), fill) {}
    int W() const { return m_w; }
    int H() const { return m_h; }
    Rgba At(int x, int y) const { return m_px[static_cast<std::size_t>(y * m_w + x)]; }
    // Points outside the canvas are dropped, so shapes may run over its edge.
    void Set(int x, int y, Rgba c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<std::size_t>(y * m_w + x)] = c;
    }
    void Fill(int x, int y, int w, int h, Rgba c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Set(i, j, c);
    }
    // Top-to-bottom gradient, opaque.
    void Gradient(int x, int y, int w, int h, Rgba a, Rgba b)
    {
        for (int j = 0; j < h; ++j) {
            const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
            auto mix = [t](std::uint8_t p, std::uint8_t q) { return static_cast<std::uint8_t>(p + (q - p) * t); };
            Fill(x, y + j, w, 1, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255});
        }
    }
    // One-pixel outline.
    void Frame(int x, int y, int w, int h, Rgba c)
    {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    // Disc centred on a pixel: every pixel within r whole steps of it.
    void PixelDisc(int cx, int cy, int r, Rgba c)
    {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r)
                    Set(cx + i, cy + j, c);
    }
    // Disc at any point: every pixel whose middle lies within r of it.
    void Disc(double cx, double cy, double r, Rgba c)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                    Set(x, y, c);
    }

    // Every pixel whose middle lies inside the polygon (even-odd rule).
    void Polygon(const std::vector<std::pair<double, double>>& pts, Rgba c)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                bool in = false;
                for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                    const auto [xi, yi] = pts[i];
                    const auto [xj, yj] = pts[j];
                    if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
                        in = !in;
                }
                if (in)
                    Set(x, y, c);
            }
    }
    // One-pixel line between two pixels, both ends included.
    void Line(int x0, int y0, int x1, int y1, Rgba c)
    {
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
        int err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Ring at any point: every pixel whose middle lies between r - width and r.
    void Ring(double cx, double cy, double r, double width, Rgba c)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= r && d > r - width)
                    Set(x, y, c);
            }
    }
    // Copies another canvas's pixels to (x, y).
    void Paste(const ArtCanvas& from, int x, int y)
    {
        for (int j = 0; j < from.H(); ++j)
            for (int i = 0; i < from.W(); ++i)
                Set(x + i, y + j, from.At(i, j));
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

// Little-endian fields, as BMP and ICO store them.
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

inline bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A 24-bit BMP, bottom-up rows padded to four bytes, 72 dpi; alpha is dropped.
inline bool SaveBmp(const ArtCanvas& p, const std::string& path)
{
    const int row = (p.W() * 3 + 3) & ~3;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    Put32(out, 54u + static_cast<std::uint32_t>(row * p.H()));
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(p.W()));
    Put32(out, static_cast<std::uint32_t>(p.H()));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(row * p.H()));
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    for (int y = p.H() - 1; y >= 0; --y) {
        for (int x = 0; x < p.W(); ++x) {
            const Rgba c = p.At(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (int pad = p.W() * 3; pad < row; ++pad)
            out.push_back(0);
    }
    return WriteFile(path, out);
}

// Pictures compiled into a library: a C++ source defining, for each canvas,
// its top-down RGB bytes as "const unsigned char <name>[]" (external
// linkage), for a header of the library to declare.
inline bool SaveRgbSource(const std::vector<std::pair<std::string, const ArtCanvas*>>& pictures,
                          const std::string& include, const std::string& path)
{
    std::string out = "// Drawn at build time; not to be edited.\n#include \"" + include + "\"\n";
    char num[8];
    for (const auto& [name, p] : pictures) {
        out += "\nextern const unsigned char " + name + "[] = {";
        int n = 0;
        for (int y = 0; y < p->H(); ++y)
            for (int x = 0; x < p->W(); ++x) {
                const Rgba c = p->At(x, y);
                for (std::uint8_t v : {c.r, c.g, c.b}) {
                    out += n++ % 24 == 0 ? "\n" : "";
                    std::snprintf(num, sizeof(num), "%u,", static_cast<unsigned>(v));
                    out += num;
                }
            }
        out += "\n};\n";
    }
    return WriteFile(path, std::vector<std::uint8_t>(out.begin(), out.end()));
}

// An ICO of 32-bit images (BGRA, bottom-up, with the AND mask after them);
// a pixel of alpha 0 is clear in the mask too, for readers that ignore alpha.
inline bool SaveIco(const std::vector<ArtCanvas>& images, const std::string& path)
{
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const ArtCanvas& p : images) {
        std::vector<std::uint8_t> b;
        Put32(b, 40);
        Put32(b, static_cast<std::uint32_t>(p.W()));
        Put32(b, static_cast<std::uint32_t>(p.H() * 2));
        Put16(b, 1);
        Put16(b, 32);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        Put32(b, 0);
        for (int y = p.H() - 1; y >= 0; --y)
            for (int x = 0; x < p.W(); ++x) {
                const Rgba c = p.At(x, y);
                b.push_back(c.b);
                b.push_back(c.g);
                b.push_back(c.r);
                b.push_back(c.a);
            }
        const int maskRow = ((p.W() + 31) / 32) * 4;
        for (int y = p.H() - 1; y >= 0; --y) {
            std::vector<std::uint8_t> bits(static_cast<std::size_t>(maskRow), 0);
            for (int x = 0; x < p.W(); ++x)
                if (p.At(x, y).a == 0)
                    bits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            b.insert(b.end(), bits.begin(), bits.end());
        }
        bodies.push_back(std::move(b));
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<std::uint32_t>(images.size()));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<std::uint8_t>(images[i].W()));
        out.push_back(static_cast<std::uint8_t>(images[i].H()));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(bodies[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(bodies[i].size());
    }
    for (const auto& b : bodies)
        out.insert(out.end(), b.begin(), b.end());
    return WriteFile(path, out);
}

}  // namespace art
