#pragma once
// What the board tests share: a headless loop as the engine's, a page
// folder of the test's own, hex blocks, and little-endian block building.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "FakeCanvas.h"
#include "base/HeadlessLoop.h"
#include "base/ThreadLoop.h"
#include "nettest/ChildProcess.h"

using nettest::CTempDir;
#include "whiteboard/WBImpl.h"

inline std::vector<std::uint8_t> Hex(const std::string& text)
{
    std::vector<std::uint8_t> out;
    std::string digits;
    for (char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    return out;
}

class CBlock {
public:
    CBlock& U8(std::uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    CBlock& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        return *this;
    }
    CBlock& I32(std::int32_t v) { return U32(static_cast<std::uint32_t>(v)); }
    CBlock& Bytes(const std::vector<std::uint8_t>& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // command, id, page
    static CBlock Head(std::uint32_t cmd, std::uint32_t id, std::uint32_t page)
    {
        CBlock b;
        b.U32(cmd).U32(id).U32(page);
        return b;
    }
    std::vector<std::uint8_t> bytes;
};

// One engine on a fake canvas, its loop current on the test thread, its page
// folder in a temporary folder.
struct CBoard {
    explicit CBoard(const std::wstring& pageFolder, int maxPages = 5000)
        : scope(&loop), engine(canvas, WBEngineOptions{maxPages, pageFolder})
    {
        engine.Create(1920, 2784);
        canvas.sent.clear();
    }
    void Feed(const std::vector<std::uint8_t>& block) { engine.OnWBData(block.data(), block.size()); }
    void Pump() { loop.RunPending(); }
    std::vector<std::uint8_t> Streams() { return engine.SaveBoardBytes(); }

    CHeadlessLoop loop;
    CScopedThreadLoop scope;
    CFakeCanvas canvas;
    CWBImpl engine;
};
