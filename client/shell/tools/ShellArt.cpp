// Draws the main program's own default pictures into its "Languages" folder:
// the title picture of the login panel and the about box, the program icon,
// and the background of the task-bar notices (magenta is its transparent
// colour, which rounds its corners).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgba {
    std::uint8_t r, g, b, a;
};

class Picture {
public:
    Picture(int w, int h, Rgba fill) : m_w(w), m_h(h), m_px(static_cast<std::size_t>(w * h), fill) {}
    int W() const { return m_w; }
    int H() const { return m_h; }
    Rgba At(int x, int y) const { return m_px[static_cast<std::size_t>(y * m_w + x)]; }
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
    void Gradient(int x, int y, int w, int h, Rgba a, Rgba b)
    {
        for (int j = 0; j < h; ++j) {
            const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
            auto mix = [t](std::uint8_t p, std::uint8_t q) { return static_cast<std::uint8_t>(p + (q - p) * t); };
            Fill(x, y + j, w, 1, {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255});
        }
    }
    void Disc(double cx, double cy, double r, Rgba c)
    {
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r)
                    Set(x, y, c);
    }

private:
    int m_w, m_h;
    std::vector<Rgba> m_px;
};

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

bool Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A 24-bit BMP, bottom-up rows padded to four bytes.
bool SaveBmp(const Picture& p, const std::string& path)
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
    return Write(path, out);
}

// An ICO of 32-bit images (BGRA, bottom-up, with the AND mask after them).
bool SaveIco(const std::vector<Picture>& images, const std::string& path)
{
    std::vector<std::vector<std::uint8_t>> bodies;
    for (const Picture& p : images) {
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
    return Write(path, out);
}

// The mark: a blue disc with a white ring and a green dot, two people
// talking; clear around it.
Picture Logo(int size)
{
    Picture p(size, size, {0, 0, 0, 0});
    const double c = size / 2.0;
    p.Disc(c, c, size * 0.47, {32, 86, 170, 255});
    p.Disc(c, c, size * 0.34, {255, 255, 255, 255});
    p.Disc(c, c, size * 0.25, {40, 110, 200, 255});
    p.Disc(c + size * 0.17, c - size * 0.17, size * 0.13, {90, 190, 70, 255});
    return p;
}

Picture LoginTitle()
{
    Picture p(300, 60, {0, 0, 0, 255});
    p.Gradient(0, 0, 300, 60, {70, 130, 210, 255}, {24, 70, 150, 255});
    const Picture logo = Logo(44);
    for (int y = 0; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            if (logo.At(x, y).a)
                p.Set(12 + x, 8 + y, logo.At(x, y));
    // A light band for the product name, which the windows draw over it.
    p.Fill(70, 26, 210, 2, {200, 220, 245, 255});
    return p;
}

Picture NoticeBackground()
{
    const int w = 200, h = 120, r = 8;
    const Rgba magenta{255, 0, 255, 255};
    Picture p(w, h, magenta);
    p.Gradient(0, 0, w, 28, {70, 130, 210, 255}, {40, 96, 180, 255});
    p.Gradient(0, 28, w, h - 28, {255, 255, 240, 255}, {238, 242, 250, 255});
    // Rounded corners: outside the radius stays transparent.
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x)
            if (std::hypot(r - x - 0.5, r - y - 0.5) > r) {
                p.Set(x, y, magenta);
                p.Set(w - 1 - x, y, magenta);
                p.Set(x, h - 1 - y, magenta);
                p.Set(w - 1 - x, h - 1 - y, magenta);
            }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: shellart <Languages folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = SaveBmp(LoginTitle(), dir + "/login_title.bmp");
    ok = SaveIco({Logo(32), Logo(16)}, dir + "/logo.ico") && ok;
    ok = SaveBmp(NoticeBackground(), dir + "/information_background.bmp") && ok;
    if (!ok) {
        std::fprintf(stderr, "shellart: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
