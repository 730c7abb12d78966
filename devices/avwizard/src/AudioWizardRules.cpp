/*
 * Two stateless lookups turn stored values into list positions; the codec fallback, 1, relies on
 * the order of kAudioCodecEntries.
 */
#include "AudioWizardRules.h"

int AudioCodecEntryFor(int codec)
{
    for (std::size_t i = 0; i < kAudioCodecEntries.size(); ++i)
        if (kAudioCodecEntries[i].value == codec)
            return static_cast<int>(i);
    return 1;
}

int AudioDeviceEntryFor(int device, int count)
{
    return device >= 0 && device < count ? device : -1;
}
