/*
 * Finds mixer elements by exact name and converts volumes between a fraction from 0 to 1 and an
 * element's raw range. The constructor does the lookup once and stores indices, which hold only
 * while the device keeps its element order. Later calls ask the device for the selector's current
 * item, ranges and values; the volume functions accept -1 for a missing element and fetch the
 * range anew at each call.
 */
#include "MixerInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// Elements may share a name, so the value is part of the match: a "Mic" with only a playback
// volume is passed over for a later one with a capture volume. The first match wins.
int FindElement(const IMixerDevice& device, const std::string& name, MixerValue value)
{
    for (int e = 0; e < device.Count(); ++e)
        if (device.Name(e) == name && device.Has(e, value))
            return e;
    return -1;
}

}  // namespace

CMixerInfo::CMixerInfo(const IMixerDevice& device)
{
    for (int e = 0; e < device.Count() && m_selector < 0; ++e) {
        const std::string name = device.Name(e);
        if ((name == "Capture Source" || name == "Input Source") && device.IsCaptureEnum(e))
            m_selector = e;
    }
    if (m_selector >= 0) {
        std::vector<std::string> items;
        bool found = device.EnumItems(m_selector, items) && !items.empty();
        for (std::size_t i = 0; found && i < items.size() && i < kMaxSources; ++i) {
            MixerSource source{items[i], FindElement(device, items[i], MixerValue::CaptureVolume)};
            // One unmatched item rejects the whole selector. MicrophoneElement uses the selected
            // item's number as an index into m_sources, so leaving an item out would shift those
            // after it.
            found = source.volume >= 0;
            m_sources.push_back(source);
        }
        if (!found) {
            m_selector = -1;
            m_sources.clear();
        }
    }
    // Without a usable selector the sources are simply the elements with a capture volume. The
    // list may be empty, which MicrophoneElement allows for by not indexing it in this case.
    if (m_selector < 0) {
        for (int e = 0; e < device.Count() && m_sources.size() < kMaxSources; ++e)
            if (device.Has(e, MixerValue::CaptureVolume))
                m_sources.push_back({device.Name(e), e});
    }
    m_capture = FindElement(device, "Capture", MixerValue::CaptureVolume);
    m_master = FindElement(device, "Master", MixerValue::PlaybackVolume);
    m_waveOut = FindElement(device, "PCM", MixerValue::PlaybackVolume);
    m_mute = FindElement(device, "Master", MixerValue::PlaybackSwitch);
}

int CMixerInfo::MicrophoneElement(const IMixerDevice& device) const
{
    if (m_selector < 0)
        return m_capture;
    // Item 0 exists here, as a selector is kept only with at least one source. A selection past
    // the kMaxSources limit also falls back to it.
    unsigned item = 0;
    if (!device.EnumCurrent(m_selector, item) || item >= m_sources.size())
        item = 0;
    return m_sources[item].volume;
}

long CMixerInfo::ToRaw(float value, long min, long max)
{
    const double clamped = std::clamp(static_cast<double>(value), 0.0, 1.0);
    // The truncation can decide the result: 0.5 becomes 32767, which on a range of 0 to 31 gives
    // 15.4998 and so 15, where 0.5 × 31 would round to 16.
    const auto level = static_cast<std::uint16_t>(clamped * 65535.0);
    return min + std::lround(static_cast<double>(level) * static_cast<double>(max - min) / 65535.0);
}

float CMixerInfo::FromRaw(long raw, long min, long max)
{
    if (max <= min)
        return 0.0f;
    const long within = std::clamp(raw, min, max) - min;
    // Back on the 16-bit scale first, so that a written value reads back
    // as the same fraction.
    const long level = std::lround(static_cast<double>(within) * 65535.0 / static_cast<double>(max - min));
    return static_cast<float>(static_cast<double>(level) / 65535.0);
}

// A failed read gives the same 0 as the lowest volume, so callers cannot tell the two apart.
float CMixerInfo::ReadVolume(const IMixerDevice& device, int element, MixerValue value)
{
    long min = 0, max = 0, raw = 0;
    if (element < 0 || !device.Range(element, value, min, max) || max <= min || !device.Get(element, value, raw))
        return 0.0f;
    return FromRaw(raw, min, max);
}

void CMixerInfo::WriteVolume(IMixerDevice& device, int element, MixerValue value, float volume)
{
    long min = 0, max = 0, raw = 0;
    // Written only where the current value can be read, as the mixer reads
    // before it writes.
    if (element < 0 || !device.Range(element, value, min, max) || max <= min || !device.Get(element, value, raw))
        return;
    device.Set(element, value, ToRaw(volume, min, max));
}
