#pragma once
// The elements of a mixer as the mixer object reads them: ALSA's simple
// mixer in the library, an in-memory list in the tests. An element is named
// by its index; values are raw device values within Range.
#include <string>
#include <vector>

enum class MixerValue { CaptureVolume, PlaybackVolume, PlaybackSwitch };

class IMixerDevice {
public:
    virtual ~IMixerDevice() = default;
    virtual int Count() const = 0;
    virtual std::string Name(int element) const = 0;
    virtual bool Has(int element, MixerValue value) const = 0;
    // An enumerated capture element: the recording selector.
    virtual bool IsCaptureEnum(int element) const = 0;
    // The selector's items; false when they cannot be read.
    virtual bool EnumItems(int element, std::vector<std::string>& items) const = 0;
    virtual bool EnumCurrent(int element, unsigned& item) const = 0;
    // Volumes only; a switch is 0 (off) or 1.
    virtual bool Range(int element, MixerValue value, long& min, long& max) const = 0;
    virtual bool Get(int element, MixerValue value, long& raw) const = 0;
    virtual bool Set(int element, MixerValue value, long raw) = 0;
};
