#pragma once
// The one audio engine of the process: the echo processor between the
// microphone and the speakers, with the capture and playout managers that
// hand out channels. Held by the library (AudioIO.cpp) from InitAudioIO to
// UnInitAudioIO.
#include "AudioCaptureMgr.h"
#include "AudioPlayoutMgr.h"
#include "EchoProcessor.h"

class CAudioIOEngine : public CEchoProcessor {
public:
    CAudioIOEngine();
    ~CAudioIOEngine() override;

    CAudioCaptureMgr& Capture() { return m_capture; }
    CAudioPlayoutMgr& Playout() { return m_playout; }

private:
    CAudioCaptureMgr m_capture;
    CAudioPlayoutMgr m_playout;
};

// The engine, or null (tests of the library's insides).
CAudioIOEngine* CurrentAudioEngine();
