#pragma once
// Which mixer elements the mixer object reads and writes, found once when it
// opens, and the mapping of its 16-bit values onto an element's range.
//
// Recording: an enumerated capture element "Capture Source" or "Input
// Source" is the selector; its items are the sources, each with the capture
// volume of the element of its name. When there is none, or an item has no
// such element, the capture volume of "Capture" serves. Playback: master is
// the "Master" playback volume, wave-out the "PCM" playback volume, mute the
// "Master" playback switch. A missing element affects only its own
// operations.
#include "MixerDevice.h"

#include <cstdint>
#include <string>
#include <vector>

struct MixerSource {
    std::string name;
    int volume = -1;  // element with the source's capture volume
};

class CMixerInfo {
public:
    static constexpr std::size_t kMaxSources = 32;

    explicit CMixerInfo(const IMixerDevice& device);

    const std::vector<MixerSource>& Sources() const { return m_sources; }
    bool HasSelector() const { return m_selector >= 0; }
    // Elements; -1 when missing.
    int Selector() const { return m_selector; }
    int CaptureVolume() const { return m_capture; }
    int Master() const { return m_master; }
    int WaveOut() const { return m_waveOut; }
    int Mute() const { return m_mute; }

    // The element whose capture volume is the microphone's now: the
    // selected source's (the first item when the selection cannot be read),
    // else the capture volume.
    int MicrophoneElement(const IMixerDevice& device) const;

    // value × 65535 truncated to 16 bits, placed linearly on [min, max].
    static long ToRaw(float value, long min, long max);
    static float FromRaw(long raw, long min, long max);

    // Read and write one volume; an empty range reads 0 and writes nothing.
    static float ReadVolume(const IMixerDevice& device, int element, MixerValue value);
    static void WriteVolume(IMixerDevice& device, int element, MixerValue value, float volume);

private:
    std::vector<MixerSource> m_sources;
    int m_selector = -1;
    int m_capture = -1;
    int m_master = -1;
    int m_waveOut = -1;
    int m_mute = -1;
};
