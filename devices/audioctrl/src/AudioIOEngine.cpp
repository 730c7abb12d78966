/*
 * Builds the echo processor for 20 ms frames, then hands it to both managers.
 */
#include "AudioIOEngine.h"

#include "interfaces/AudioTypes.h"

CAudioIOEngine::CAudioIOEngine()
    : CEchoProcessor(kAudioSampleRate, 20, kAudioFrameBytes), m_capture(*this), m_playout(*this)
{
}

CAudioIOEngine::~CAudioIOEngine() = default;
