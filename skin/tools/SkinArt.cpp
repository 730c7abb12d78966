// Draws the pictures of the default skin "BlueStreak" into a folder: the
// frame pieces, the client background and the command image strips. The
// positions match Skins/BlueStreak.xml; change both together.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

class Picture {
public:
    Picture(int w, int h, Rgb fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), fill) {}
    void Set(int x, int y, Rgb c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[static_cast<size_t>(y * m_w + x)] = c;
    }
    void Fill(int x, int y, int w, int h, Rgb c)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                Set(i, j, c);
    }
    // Top-to-bottom gradient.
    void Gradient(int x, int y, int w, int h, Rgb a, Rgb b)
    {
        for (int j = 0; j < h; ++j) {
            const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
            const Rgb c{static_cast<std::uint8_t>(a.r + (b.r - a.r) * t), static_cast<std::uint8_t>(a.g + (b.g - a.g) * t),
                        static_cast<std::uint8_t>(a.b + (b.b - a.b) * t)};
            Fill(x, y + j, w, 1, c);
        }
    }
    void Frame(int x, int y, int w, int h, Rgb c)
    {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    bool Save(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const int row = (m_w * 3 + 3) & ~3;
        const std::uint32_t size = 54u + static_cast<std::uint32_t>(row * m_h);
        auto u16 = [f](std::uint32_t v) { std::fputc(static_cast<int>(v & 0xFF), f); std::fputc(static_cast<int>((v >> 8) & 0xFF), f); };
        auto u32 = [&u16](std::uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        std::fputc('B', f);
        std::fputc('M', f);
        u32(size); u32(0); u32(54);
        u32(40); u32(static_cast<std::uint32_t>(m_w)); u32(static_cast<std::uint32_t>(m_h)); u16(1); u16(24);
        u32(0); u32(static_cast<std::uint32_t>(row * m_h)); u32(2835); u32(2835); u32(0); u32(0);
        std::vector<std::uint8_t> line(static_cast<size_t>(row), 0);
        for (int y = m_h - 1; y >= 0; --y) {
            for (int x = 0; x < m_w; ++x) {
                const Rgb c = m_px[static_cast<size_t>(y * m_w + x)];
                line[static_cast<size_t>(3 * x)] = c.b;
                line[static_cast<size_t>(3 * x + 1)] = c.g;
                line[static_cast<size_t>(3 * x + 2)] = c.r;
            }
            std::fwrite(line.data(), 1, line.size(), f);
        }
        return std::fclose(f) == 0;
    }

private:
    int m_w, m_h;
    std::vector<Rgb> m_px;
};

constexpr Rgb kBorder{22, 52, 110};
constexpr Rgb kCapTop{74, 132, 222};
constexpr Rgb kCapBottom{30, 82, 170};
constexpr Rgb kIaTop{150, 166, 196};
constexpr Rgb kIaBottom{112, 128, 160};
constexpr Rgb kEdge{44, 96, 184};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kMask{0, 255, 0};

// One caption button, 18×18: state 0 normal, 1 hover, 2 pressed.
void Button(Picture& p, int x, int y, int glyph, int state)
{
    const Rgb top = state == 0 ? Rgb{88, 146, 232} : state == 1 ? Rgb{128, 180, 250} : Rgb{30, 70, 150};
    const Rgb bottom = state == 0 ? Rgb{40, 92, 182} : state == 1 ? Rgb{70, 130, 220} : Rgb{50, 100, 190};
    p.Gradient(x, y, 18, 18, glyph == 3 && state > 0 ? Rgb{236, 110, 90} : top, glyph == 3 && state > 0 ? Rgb{190, 50, 36} : bottom);
    p.Frame(x, y, 18, 18, Rgb{230, 238, 255});
    const int o = state == 2 ? 1 : 0;
    switch (glyph) {
    case 1:  // minimise
        p.Fill(x + 5 + o, y + 11 + o, 8, 2, kWhite);
        break;
    case 2:  // maximise
        p.Frame(x + 5 + o, y + 5 + o, 8, 8, kWhite);
        p.Fill(x + 5 + o, y + 6 + o, 8, 1, kWhite);
        break;
    case 3:  // close
        for (int i = 0; i < 8; ++i) {
            p.Fill(x + 5 + i + o, y + 5 + i + o, 2, 1, kWhite);
            p.Fill(x + 11 - i + o, y + 5 + i + o, 2, 1, kWhite);
        }
        break;
    default:
        break;
    }
}

void Frame(const std::string& dir)
{
    Picture p(128, 96, kMask);
    // Caption band pieces, 28 high: active at x 0..23, inactive at 24..47.
    for (int k = 0; k < 2; ++k) {
        const Rgb a = k == 0 ? kCapTop : kIaTop;
        const Rgb b = k == 0 ? kCapBottom : kIaBottom;
        const int x0 = 24 * k;
        p.Gradient(x0, 0, 24, 28, a, b);
        p.Fill(x0, 0, 24, 1, kBorder);             // top border
        p.Fill(x0, 0, 1, 28, kBorder);             // left border of TopLeft
        p.Fill(x0 + 23, 0, 1, 28, kBorder);        // right border of TopRight
        p.Fill(x0 + 1, 1, 22, 1, Rgb{160, 196, 250});  // highlight line
        p.Fill(x0 + 1, 27, 22, 1, kBorder);        // line under the band
    }
    // Left and right edges (4 × 8) at y 32.
    p.Fill(0, 32, 4, 8, kEdge);
    p.Fill(0, 32, 1, 8, kBorder);
    p.Fill(8, 32, 4, 8, kEdge);
    p.Fill(11, 32, 1, 8, kBorder);
    // Bottom pieces (8 × 6) at y 44.
    p.Fill(0, 44, 24, 6, kEdge);
    p.Fill(0, 49, 24, 1, kBorder);
    p.Fill(0, 44, 1, 6, kBorder);
    p.Fill(23, 44, 1, 6, kBorder);
    // Caption buttons at y 56 and 76.
    for (int s = 0; s < 3; ++s) {
        Button(p, 54 + 18 * s, 56, 1, s);
        Button(p, 0 + 18 * s, 76, 2, s);
        Button(p, 54 + 18 * s, 76, 3, s);
    }
    p.Save(dir + "/Frame.bmp");
}

void Back(const std::string& dir)
{
    Picture p(32, 32, Rgb{236, 241, 250});
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (((x + y) & 15) == 0)
                p.Set(x, y, Rgb{226, 233, 246});
    p.Save(dir + "/Back.bmp");
}

void Commands(const std::string& dir, int size)
{
    Picture p(size * 4, size, kMask);
    const int m = size / 8;
    const int s = size - 2 * m;
    // 0: a person (contacts)
    p.Fill(m + s / 3, m, s / 3, s / 3, Rgb{230, 170, 120});
    p.Fill(m + s / 6, m + s / 2, 2 * s / 3, s / 2, Rgb{40, 110, 200});
    // 1: a speech bubble (chat)
    p.Fill(size + m, m, s, 2 * s / 3, Rgb{250, 250, 250});
    p.Frame(size + m, m, s, 2 * s / 3, Rgb{60, 90, 150});
    p.Fill(size + m + s / 4, m + 2 * s / 3, s / 6, s / 4, Rgb{60, 90, 150});
    // 2: a camera (video)
    p.Fill(2 * size + m, m + s / 4, 2 * s / 3, s / 2, Rgb{70, 70, 80});
    p.Fill(2 * size + m + 2 * s / 3, m + s / 3, s / 3, s / 3, Rgb{110, 110, 120});
    // 3: a gear-like square (options)
    p.Fill(3 * size + m, m, s, s, Rgb{150, 150, 160});
    p.Fill(3 * size + m + s / 3, m + s / 3, s / 3, s / 3, kMask);
    p.Save(dir + "/Commands" + std::to_string(size) + ".bmp");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skinart <folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    Frame(dir);
    Back(dir);
    Commands(dir, 16);
    Commands(dir, 32);
    return 0;
}
