#pragma once
// What the audio wizard's device page shows for the sheet's values and what
// it takes back; no display needed.
#include <array>

struct AudioCodecEntry {
    const char* label;
    int value;
};
// The codec list, in its order.
inline constexpr std::array<AudioCodecEntry, 2> kAudioCodecEntries{{{"宽带音频", 1}, {"窄带音频", 0}}};

// The codec entry for a value: the one of that value, else "窄带音频".
int AudioCodecEntryFor(int codec);
// The device entry for an index: -1 (no selection) when out of range.
int AudioDeviceEntryFor(int device, int count);
