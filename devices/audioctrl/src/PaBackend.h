#pragma once
// PortAudio on its ALSA host API (the host API PortAudio prefers when it
// has no ALSA): 16-bit streams of 320 frames, the devices' default low
// latency, their callbacks on real-time threads where the process may have
// them. PortAudio counts its initialisations: every query and every stream
// holds one for its duration.
#include "audioctrl/AudioBackend.h"

IAudioBackend& PortAudioBackend();
