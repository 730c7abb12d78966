/*
 * Keeps a bar's colours as a sorted map in which each entry's colour runs from its offset to the
 * next entry, and turns that into pixel columns. Fill lays down an entry at 0 and a closing one at
 * the file size; FillRange then splits and merges entries. Columns applies the first entry's
 * colour from byte 0, so Fill has to come before FillRange, and again after SetFileSize, which
 * empties the map. The two scale factors follow from width and size and are recomputed when either
 * changes.
 */
#include "BarShader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

// Rounds halves up by truncating, which is right only for values that are not negative, as here:
// 2.5 gives 3 and 0.4 gives 0.
std::int64_t Round(double x)
{
    return static_cast<std::int64_t>(x + 0.5);
}

}  // namespace

void CBarShader::SetWidth(int width)
{
    // Columns uses the width as an unsigned element count, so a negative one must not get through.
    m_width = width < 0 ? 0 : width;
    Rescale();
}

void CBarShader::SetHeight(int height)
{
    m_height = height < 0 ? 0 : height;
}

void CBarShader::SetFileSize(std::uint32_t size)
{
    m_size = size;
    m_spans.clear();
    Rescale();
}

void CBarShader::Rescale()
{
    // A zero size or width gives a factor of 0 instead of a division by zero. With 100 columns for
    // 1000 bytes the factors are 0.1 and 10.
    m_pixelsPerByte = m_size == 0 ? 0 : static_cast<double>(m_width) / m_size;
    m_bytesPerPixel = m_width == 0 ? 0 : static_cast<double>(m_size) / m_width;
}

void CBarShader::Fill(BarColour colour)
{
    m_spans.clear();
    m_spans[0] = colour;
    // Written last, so for an empty file, where both keys are 0, the closing entry wins.
    m_spans[m_size] = 0;
}

BarColour CBarShader::ColourAt(std::uint32_t offset) const
{
    // The entry in force is the last one at or before the offset, one step back from the first one
    // after it.
    auto it = m_spans.upper_bound(offset);
    if (it == m_spans.begin())
        return 0;
    return (--it)->second;
}

void CBarShader::FillRange(std::uint32_t start, std::uint32_t end, BarColour colour)
{
    if (end > m_size)
        end = m_size;
    if (start >= end)
        return;
    // The colour in force at the end is pinned before the erase, since its entry may lie inside
    // the range. With A over 0..100, filling 20..50 with B leaves A at 0, B at 20 and A at 50.
    m_spans[end] = ColourAt(end);
    m_spans.erase(m_spans.upper_bound(start), m_spans.find(end));
    auto atEnd = m_spans.find(end);
    // After the erase, the entry before the end is the one in force at the start; if it already
    // has the colour, no new entry is needed.
    if (atEnd == m_spans.begin() || std::prev(atEnd)->second != colour) {
        auto atStart = m_spans.insert_or_assign(start, colour).first;
        // A span of the colour before it is part of that one.
        if (atStart != m_spans.begin() && std::prev(atStart)->second == colour)
            m_spans.erase(atStart);
    }
    // The span after the range continues it when it has its colour; the
    // entry at the size closes the bar and stays.
    atEnd = m_spans.find(end);
    if (end < m_size && atEnd != m_spans.begin() && std::prev(atEnd)->second == atEnd->second)
        m_spans.erase(atEnd);
}

std::vector<BarColour> CBarShader::Columns() const
{
    std::vector<BarColour> columns(static_cast<std::size_t>(m_width), 0);
    if (m_spans.empty() || m_width == 0)
        return columns;
    auto next = m_spans.begin();
    BarColour colour = next->second;
    ++next;
    std::uint64_t position = 0;
    std::size_t x = 0;
    while (next != m_spans.end() && x < columns.size()) {
        const std::int64_t pixels = Round(static_cast<double>(next->first - position) * m_pixelsPerByte);
        if (pixels > 0) {
            for (std::int64_t i = 0; i < pixels && x < columns.size(); ++i)
                columns[x++] = colour;
            // Advances by the bytes the drawn pixels stand for, not to the span's end, so rounding
            // errors do not add up. With 25 bytes on 10 columns, a span ending at 9 takes 4 pixels
            // (3.6 rounded) and position becomes 10.
            position += static_cast<std::uint64_t>(Round(static_cast<double>(pixels) * m_bytesPerPixel));
        } else {
            // One pixel covers several spans: each adds its colour by the
            // share of the pixel its bytes fill.
            const std::uint64_t bytes = std::max<std::int64_t>(1, Round(m_bytesPerPixel));
            const std::uint64_t pixelEnd = position + bytes;
            double r = 0, g = 0, b = 0;
            std::uint64_t at = position;
            // The blend walks on copies, leaving next and colour for the catch-up loop below.
            auto span = next;
            BarColour spanColour = colour;
            while (at < pixelEnd) {
                const std::uint64_t spanEnd = span == m_spans.end() ? pixelEnd : span->first;
                const std::uint64_t stop = std::min(spanEnd, pixelEnd);
                if (stop > at) {
                    // With 10 bytes per pixel, 4 bytes of red 255 followed by 6 black ones give
                    // 255 * 0.4 = 102.
                    const double weight = static_cast<double>(stop - at) * m_pixelsPerByte;
                    r += (spanColour & 0xFF) * weight;
                    g += ((spanColour >> 8) & 0xFF) * weight;
                    b += ((spanColour >> 16) & 0xFF) * weight;
                    at = stop;
                }
                if (span == m_spans.end())
                    break;
                spanColour = span->second;
                ++span;
            }
            // The pixel's byte count is rounded, so the weights can exceed 1: 2.5 bytes per pixel
            // become 3, weighing 1.2 in all, and the cap keeps a channel from spilling into the
            // next.
            columns[x++] = BarRgb(static_cast<std::uint32_t>(std::min<std::int64_t>(255, Round(r))),
                                  static_cast<std::uint32_t>(std::min<std::int64_t>(255, Round(g))),
                                  static_cast<std::uint32_t>(std::min<std::int64_t>(255, Round(b))));
            position = pixelEnd;
        }
        // Leaves next beyond position, so the unsigned subtraction at the top of the loop cannot
        // wrap.
        while (next != m_spans.end() && next->first <= position) {
            colour = next->second;
            ++next;
        }
    }
    return columns;
}

std::vector<float> CBarShader::ShadingTable() const
{
    // Rounded up so that the middle row of an odd height has its own entry.
    const int count = (m_height + 1) / 2;
    if (count <= 1)
        return std::vector<float>(1, 1.0f);
    constexpr double depth = 2;
    // The angles cover a quarter turn: height 5 gives 3 entries, the sines of 0, 45 and 90
    // degrees, or 0, 0.71 and 1.
    const double step = (std::numbers::pi / depth) / (count - 1);
    std::vector<float> table(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        table[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(i * step));
    return table;
}
