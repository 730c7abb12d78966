#pragma once
// How the suite opens x264: preset veryfast and tune zerolatency (sliced
// threads, no look-ahead, no B-frames: a picture's bitstream comes back from
// the call that gave it, whatever the number of threads), a constant rate
// factor, a forced key frame an IDR, and SPS and PPS in band before every
// IDR, so that a decoder can start at any key frame.
#include <cstdint>

#include "avencoder/AVVideoEncoder.h"

// Key interval at most maxKeyInterval and at least minKeyInterval pictures
// (a scene cut may start one early), rate factor crf.
AVEncoderSettings X264Settings(std::int32_t maxKeyInterval, std::int32_t minKeyInterval, std::int32_t crf);
