/*
 * Turns queued mono blocks into interleaved stereo, with a gain for each channel and silence where
 * no block is due. The position counts samples on the same scale as the blocks' start times, and
 * Fill moves it on as it writes. Clear drops what is queued and sets the position afresh, as a
 * seek needs.
 */
#include "mediafile/PlayoutRing.h"

#include <algorithm>
#include <cstring>

namespace mediafile {

namespace {

std::int16_t Scale(std::int16_t sample, float gain)
{
    const float v = sample * gain;
    // Clamped before the cast, because converting a float outside the 16-bit range is undefined.
    return static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
}

}  // namespace

void CPlayoutRing::Push(std::int64_t start, const std::int16_t* pcm, int samples)
{
    if (!pcm || samples <= 0)
        return;
    Block block;
    block.start = start;
    block.pcm.assign(pcm, pcm + samples);
    m_blocks.push_back(std::move(block));
    m_samples += samples;
    m_primed = true;
}

void CPlayoutRing::Clear(std::int64_t position)
{
    m_blocks.clear();
    m_samples = 0;
    m_position = position;
    m_primed = false;
}

void CPlayoutRing::Fill(std::int16_t* stereo, int frames, float left, float right, bool started)
{
    int done = 0;
    while (done < frames) {
        const int want = frames - done;
        if (m_blocks.empty()) {
            std::memset(stereo + 2 * done, 0, static_cast<std::size_t>(want) * 4);
            // Until a block has been pushed or the caller says it has started, silence does not
            // use up time; afterwards an empty queue does.
            if (m_primed || started)
                m_position += want;
            return;
        }
        Block& head = m_blocks.front();
        const std::int64_t at = head.start + static_cast<std::int64_t>(head.offset);
        int take = 0;
        // A block ahead by no more than the tolerance plays at once, and the position jumps to it.
        if (at > m_position + kGapTolerance) {
            // A gap in the file's sound: silence until the block's time.
            take = static_cast<int>(std::min<std::int64_t>(want, at - m_position));
            std::memset(stereo + 2 * done, 0, static_cast<std::size_t>(take) * 4);
            m_position += take;
        } else {
            const std::size_t remaining = head.pcm.size() - head.offset;
            take = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(want), remaining));
            const std::int16_t* pcm = head.pcm.data() + head.offset;
            std::int16_t* out = stereo + 2 * done;
            for (int i = 0; i < take; ++i) {
                out[2 * i] = Scale(pcm[i], left);
                out[2 * i + 1] = Scale(pcm[i], right);
            }
            head.offset += static_cast<std::size_t>(take);
            m_samples -= take;
            // The position follows the sound itself: after a late block it
            // steps back to where that block plays.
            m_position = at + take;
            // A used-up block leaves at once and Push refuses empty ones, so the head has samples
            // left and each pass moves on.
            if (head.offset == head.pcm.size())
                m_blocks.pop_front();
        }
        done += take;
    }
}

}  // namespace mediafile
