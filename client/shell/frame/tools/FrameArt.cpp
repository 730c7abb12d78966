// Draws the pictures of the main window's frame into the program's folder:
// the tab bar's strips ("VUVIVITAB/"), the fallback user picture
// ("Languages/user_picture.bmp") and the title panel's watermarks
// ("Skins/BlueStreak/"). Usage: frameart <program folder>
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
    void Gradient(int x, int y, int w, int h, Rgb a, Rgb b)
    {
        for (int j = 0; j < h; ++j) {
            const double t = h > 1 ? static_cast<double>(j) / (h - 1) : 0.0;
            Fill(x, y + j, w, 1,
                 Rgb{static_cast<std::uint8_t>(a.r + (b.r - a.r) * t), static_cast<std::uint8_t>(a.g + (b.g - a.g) * t),
                     static_cast<std::uint8_t>(a.b + (b.b - a.b) * t)});
        }
    }
    void Frame(int x, int y, int w, int h, Rgb c)
    {
        Fill(x, y, w, 1, c);
        Fill(x, y + h - 1, w, 1, c);
        Fill(x, y, 1, h, c);
        Fill(x + w - 1, y, 1, h, c);
    }
    void Disc(int cx, int cy, int r, Rgb c)
    {
        for (int j = -r; j <= r; ++j)
            for (int i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r)
                    Set(cx + i, cy + j, c);
    }
    // 24-bit BMP, bottom-up rows.
    bool Save(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const int row = (m_w * 3 + 3) & ~3;
        auto u16 = [f](std::uint32_t v) {
            std::fputc(static_cast<int>(v & 0xFF), f);
            std::fputc(static_cast<int>((v >> 8) & 0xFF), f);
        };
        auto u32 = [&u16](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        std::fputc('B', f);
        std::fputc('M', f);
        u32(54u + static_cast<std::uint32_t>(row * m_h));
        u32(0);
        u32(54);
        u32(40);
        u32(static_cast<std::uint32_t>(m_w));
        u32(static_cast<std::uint32_t>(m_h));
        u16(1);
        u16(24);
        u32(0);
        u32(static_cast<std::uint32_t>(row * m_h));
        u32(2835);
        u32(2835);
        u32(0);
        u32(0);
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

constexpr int kTabW = 37;
constexpr int kTabH = 38;
constexpr int kFrames = 5;

// One tab strip: normal, selected, focused, disabled, hover; a glyph of the
// tab's colour in each.
Picture TabStrip(Rgb glyph, int shape)
{
    Picture p(kTabW * kFrames, kTabH, Rgb{215, 244, 254});
    const Rgb faces[kFrames][2] = {
        {{232, 246, 253}, {196, 228, 246}},  // normal
        {{255, 255, 255}, {158, 206, 240}},  // selected
        {{240, 250, 255}, {206, 234, 250}},  // focused
        {{228, 232, 236}, {206, 210, 214}},  // disabled
        {{250, 236, 190}, {246, 206, 120}},  // hover
    };
    for (int f = 0; f < kFrames; ++f) {
        const int x0 = f * kTabW;
        p.Gradient(x0 + 1, 1, kTabW - 2, kTabH - 2, faces[f][0], faces[f][1]);
        p.Frame(x0, 0, kTabW, kTabH, f == 1 ? Rgb{40, 96, 170} : Rgb{128, 176, 214});
        const Rgb c = f == 3 ? Rgb{150, 150, 150} : glyph;
        const int cx = x0 + kTabW / 2;
        const int cy = kTabH / 2;
        switch (shape % 4) {
        case 0:  // head and shoulders
            p.Disc(cx, cy - 5, 5, c);
            p.Fill(cx - 8, cy + 3, 17, 7, c);
            break;
        case 1:  // square
            p.Fill(cx - 8, cy - 8, 17, 17, c);
            p.Fill(cx - 5, cy - 5, 11, 11, Rgb{255, 255, 255});
            break;
        case 2:  // disc
            p.Disc(cx, cy, 9, c);
            break;
        default:  // cross
            p.Fill(cx - 9, cy - 2, 19, 5, c);
            p.Fill(cx - 2, cy - 9, 5, 19, c);
            break;
        }
        // A row of dots tells the nine tabs apart at a glance.
        for (int k = 0; k <= shape / 4; ++k)
            p.Fill(x0 + 4 + 4 * k, kTabH - 6, 2, 2, c);
    }
    return p;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: frameart <program folder>\n");
        return 2;
    }
    const std::string out = argv[1];
    struct Tab {
        const char* file;
        Rgb colour;
    };
    const Tab tabs[] = {
        {"leftTab_user.bmp", {32, 120, 200}},      {"leftTab_group.bmp", {40, 150, 80}},
        {"leftTab_meetting.bmp", {200, 90, 30}},   {"leftTab_myHospital.bmp", {150, 60, 160}},
        {"leftTab_ask.bmp", {20, 140, 150}},       {"leftTab_services.bmp", {120, 120, 30}},
        {"leftTab_default.bmp", {200, 40, 60}},    {"leftTab_home.bmp", {60, 80, 180}},
        {"leftTab_reg.bmp", {100, 100, 100}},
    };
    bool ok = true;
    int shape = 0;
    for (const Tab& t : tabs)
        ok = TabStrip(t.colour, shape++).Save(out + "/VUVIVITAB/" + t.file) && ok;

    Picture user(50, 50, Rgb{236, 241, 250});
    user.Frame(0, 0, 50, 50, Rgb{128, 160, 200});
    user.Disc(25, 18, 10, Rgb{110, 140, 190});
    user.Fill(10, 32, 31, 14, Rgb{110, 140, 190});
    ok = user.Save(out + "/Languages/user_picture.bmp") && ok;

    Picture title(8, 24, Rgb{0, 0, 0});
    title.Gradient(0, 0, 8, 24, Rgb{96, 150, 228}, Rgb{52, 104, 190});
    ok = title.Save(out + "/Skins/BlueStreak/TopTitle.bmp") && ok;
    Picture tool(8, 24, Rgb{0, 0, 0});
    tool.Gradient(0, 0, 8, 24, Rgb{228, 238, 252}, Rgb{198, 216, 242});
    ok = tool.Save(out + "/Skins/BlueStreak/TopTool.bmp") && ok;
    Picture top(16, 57, Rgb{0, 0, 0});
    top.Gradient(0, 0, 16, 57, Rgb{236, 242, 252}, Rgb{206, 222, 246});
    ok = top.Save(out + "/Skins/BlueStreak/TopBack.bmp") && ok;
    if (!ok)
        std::fprintf(stderr, "frameart: a picture could not be written below %s\n", out.c_str());
    return ok ? 0 : 1;
}
