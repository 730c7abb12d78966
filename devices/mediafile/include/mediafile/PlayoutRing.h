#pragma once
// The sound between the audio thread and the output: 16000 Hz mono blocks,
// each with its place in the file in samples, played out as stereo with the
// channels' gains. The ring keeps the output's position, the file time of
// the next sample to be played: it moves with every sample played, through
// silence where the file has a gap or the decoder falls behind, so that
// the video clock that follows it never stands still while playing.
//
// Not locked: the player holds its lock around every call.
#include <cstdint>
#include <deque>
#include <vector>

namespace mediafile {

class CPlayoutRing {
public:
    // The output waits silently up to this much ahead of a block before it
    // plays it.
    static constexpr std::int64_t kGapTolerance = 320;

    // Queued samples.
    std::int64_t Samples() const { return m_samples; }
    bool Empty() const { return m_samples == 0; }
    // The file time (samples) of the next sample played.
    std::int64_t Position() const { return m_position; }

    // samples of pcm whose first stands at start.
    void Push(std::int64_t start, const std::int16_t* pcm, int samples);
    // Empties the ring; playing goes on from position, and waits (silent,
    // its position standing) for the first block pushed after this.
    void Clear(std::int64_t position);
    // frames of stereo. Before the first block after Clear the position
    // stands unless started is set (the sound has ended or is not coming).
    void Fill(std::int16_t* stereo, int frames, float left, float right, bool started);
    bool Primed() const { return m_primed; }

private:
    struct Block {
        std::int64_t start = 0;
        std::vector<std::int16_t> pcm;
        std::size_t offset = 0;
    };

    std::deque<Block> m_blocks;
    std::int64_t m_samples = 0;
    std::int64_t m_position = 0;
    bool m_primed = false;
};

}  // namespace mediafile
