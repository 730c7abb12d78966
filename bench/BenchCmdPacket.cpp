// Throughput of the command packet: every command of the suite is built,
// serialised and parsed through it, so it bounds how many commands a server
// connection can turn over.
#include "base/CmdPacket.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A typical instant message: the four routing attributes, the text and its
// send time, with a 100-byte message.
CCmdPacket MakeMessage(const std::string& text)
{
    CCmdPacket p("VUD_IM", "MESSAGE", 1001, 1002);
    p.PutAttrib("text", text);
    p.PutAttribUL("time", 1700000000u);
    return p;
}

// The phrase has 20 characters, so five rounds give exactly 100; the resize matters only if the
// phrase changes to a length that does not divide 100.
std::string Message()
{
    std::string text;
    while (text.size() < 100)
        text += "Hello <b>there</b>, ";
    text.resize(100);
    return text;
}

// GetData hands over an array that the caller must free with delete[]. The unique_ptr does so even
// if building the vector throws.
std::vector<char> WireOf(const CCmdPacket& p)
{
    char* buf = nullptr;
    const std::uint32_t len = p.GetData(&buf);
    std::unique_ptr<char[]> owned(buf);
    return std::vector<char>(buf, buf + len);
}

// The text is made once outside the loop; building the packet, serialising it and freeing both the
// buffer and the packet are all timed.
void BM_MessageBuildAndSerialise(benchmark::State& state)
{
    const std::string text = Message();
    for (auto _ : state) {
        CCmdPacket p = MakeMessage(text);
        char* buf = nullptr;
        const std::uint32_t len = p.GetData(&buf);
        benchmark::DoNotOptimize(len);
        delete[] buf;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageBuildAndSerialise);

// The bytes are prepared once, so an iteration is one parse and one read of the command. The byte
// rate counts the whole serialised packet, not only its 100-byte text.
void BM_MessageParse(benchmark::State& state)
{
    const std::vector<char> wire = WireOf(MakeMessage(Message()));
    for (auto _ : state) {
        CCmdPacket p(wire.data(), static_cast<std::uint32_t>(wire.size()));
        benchmark::DoNotOptimize(p.GetCmd());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_MessageParse);

constexpr std::uint32_t kBlock = 64 * 1024;

// The packet is made anew in each iteration, so putting the block in is timed along with
// serialising it. The rate counts the 65,536 payload bytes and leaves out the packet's own
// overhead.
void BM_DataBlockSerialise(benchmark::State& state)
{
    const std::vector<char> block(kBlock, 'x');
    for (auto _ : state) {
        CCmdPacket p("VUD_FS", "DATA", 1001, 1002);
        p.PutAttribDT(block.data(), kBlock);
        char* buf = nullptr;
        benchmark::DoNotOptimize(p.GetData(&buf));
        delete[] buf;
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DataBlockSerialise);

void BM_DataBlockParse(benchmark::State& state)
{
    CCmdPacket src("VUD_FS", "DATA", 1001, 1002);
    const std::vector<char> block(kBlock, 'x');
    src.PutAttribDT(block.data(), kBlock);
    const std::vector<char> wire = WireOf(src);
    // Each pass parses the whole packet and then fetches the block, whose length comes back in
    // len.
    for (auto _ : state) {
        CCmdPacket p(wire.data(), static_cast<std::uint32_t>(wire.size()));
        std::uint32_t len = 0;
        benchmark::DoNotOptimize(p.GetAttribDT(len));
    }
    state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DataBlockParse);

// Parsing cost against input size: many short attributes, and one long value.
void BM_ParseManyAttributes(benchmark::State& state)
{
    CCmdPacket src;
    // The keys are all different, key0 up to key32767 in the largest run, and key0 is there at
    // every size for the read below.
    for (std::int64_t i = 0; i < state.range(0); ++i)
        src.PutAttribUL("key" + std::to_string(i), static_cast<std::uint32_t>(i));
    const std::vector<char> wire = WireOf(src);
    for (auto _ : state) {
        CCmdPacket p(wire.data(), static_cast<std::uint32_t>(wire.size()));
        benchmark::DoNotOptimize(p.GetAttribUL("key0"));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
    // N is the size in bytes and not the number of attributes, because keys and values gain digits
    // as i grows; the linear fit is thus against the input's real length.
    state.SetComplexityN(static_cast<std::int64_t>(wire.size()));
}
BENCHMARK(BM_ParseManyAttributes)->RangeMultiplier(8)->Range(8, 32768)->Complexity(benchmark::oN);

void BM_ParseLongValue(benchmark::State& state)
{
    CCmdPacket src;
    src.PutAttrib("text", std::string(static_cast<std::size_t>(state.range(0)), '='));
    const std::vector<char> wire = WireOf(src);
    for (auto _ : state) {
        CCmdPacket p(wire.data(), static_cast<std::uint32_t>(wire.size()));
        benchmark::DoNotOptimize(p.GetString());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(wire.size()));
    state.SetComplexityN(static_cast<std::int64_t>(wire.size()));
}
// The lengths are 64, 512, 4096, 32768, 262144, 2097152 and finally 4194304, where the last step
// is only a doubling because the upper bound is not a power of 8.
BENCHMARK(BM_ParseLongValue)->RangeMultiplier(8)->Range(64, 4 << 20)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
