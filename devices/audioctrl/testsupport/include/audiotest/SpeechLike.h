#pragma once
// A speech-like test signal at 16000 Hz: glottal pulses at a gliding pitch
// with breath noise, through two moving formant resonators, in syllables of
// about 4 Hz and phrases of 1.8 s with 0.4 s pauses. Unlike a steady tone it
// keeps a voice codec at its speech rates and an echo canceller adapting.
#include <cstddef>
#include <vector>

namespace audiotest {

std::vector<short> SpeechLike(std::size_t samples);

}  // namespace audiotest
