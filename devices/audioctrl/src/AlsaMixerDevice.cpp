/*
 * Turns ALSA's simple-mixer calls into a list of elements addressed by index. Open yields a loaded
 * mixer or nothing; the constructor then collects the elements once, and the other methods look
 * them up by position. Reads of a current value first bring the mixer up to date, while names,
 * capabilities and ranges are read as they stand. ProbeDefaultPcm stands apart: it tries the
 * default PCM device and shares no state with the class.
 */
#include "AlsaMixerDevice.h"

#include <alsa/asoundlib.h>

std::unique_ptr<CAlsaMixerDevice> CAlsaMixerDevice::Open(const std::string& card)
{
    snd_mixer_t* mixer = nullptr;
    if (snd_mixer_open(&mixer, 0) < 0)
        return nullptr;
    // The order is fixed by ALSA: attach a card, register the simple element class, then load the
    // elements. The first failing call skips the rest, and closing the handle also undoes the
    // steps that succeeded.
    if (snd_mixer_attach(mixer, card.c_str()) < 0 || snd_mixer_selem_register(mixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(mixer) < 0) {
        snd_mixer_close(mixer);
        return nullptr;
    }
    // From here the object owns the handle. The constructor is private, so std::make_unique could
    // not call it.
    return std::unique_ptr<CAlsaMixerDevice>(new CAlsaMixerDevice(mixer));
}

CAlsaMixerDevice::CAlsaMixerDevice(snd_mixer_t* mixer) : m_mixer(mixer)
{
    // An index is the position among active elements, so skipping an inactive one shifts those
    // after it. With the second of three inactive, index 1 is the third. The list isn't rebuilt
    // later.
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(mixer); e; e = snd_mixer_elem_next(e))
        if (snd_mixer_selem_is_active(e))
            m_elements.push_back(e);
}

CAlsaMixerDevice::~CAlsaMixerDevice()
{
    // Closing also frees the elements m_elements points to, so none of them may be used after
    // this.
    snd_mixer_close(m_mixer);
}

void CAlsaMixerDevice::Refresh() const
{
    // ALSA's getters answer from values cached in the handle; handling the pending events brings
    // in changes made by other programs.
    snd_mixer_handle_events(m_mixer);
}

int CAlsaMixerDevice::Count() const
{
    return static_cast<int>(m_elements.size());
}

std::string CAlsaMixerDevice::Name(int element) const
{
    // at() throws std::out_of_range for an index outside 0 to Count() - 1, here and in the other
    // methods.
    const char* name = snd_mixer_selem_get_name(m_elements.at(static_cast<std::size_t>(element)));
    return name ? name : "";
}

bool CAlsaMixerDevice::Has(int element, MixerValue value) const
{
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    switch (value) {
    case MixerValue::CaptureVolume:
        return snd_mixer_selem_has_capture_volume(e) != 0;
    case MixerValue::PlaybackVolume:
        return snd_mixer_selem_has_playback_volume(e) != 0;
    case MixerValue::PlaybackSwitch:
        return snd_mixer_selem_has_playback_switch(e) != 0;
    }
    return false;
}

bool CAlsaMixerDevice::IsCaptureEnum(int element) const
{
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    return snd_mixer_selem_is_enum_capture(e) != 0 || snd_mixer_selem_is_enumerated(e) != 0;
}

bool CAlsaMixerDevice::EnumItems(int element, std::vector<std::string>& items) const
{
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    const int count = snd_mixer_selem_get_enum_items(e);
    // On this failure items keeps the caller's content; if a name fails later, it holds just the
    // names read before. Use items only after true.
    if (count < 0)
        return false;
    items.clear();
    for (int i = 0; i < count; ++i) {
        char name[256] = {};
        if (snd_mixer_selem_get_enum_item_name(e, static_cast<unsigned>(i), sizeof name, name) < 0)
            return false;
        items.emplace_back(name);
    }
    return true;
}

bool CAlsaMixerDevice::EnumCurrent(int element, unsigned& item) const
{
    Refresh();
    return snd_mixer_selem_get_enum_item(m_elements.at(static_cast<std::size_t>(element)), SND_MIXER_SCHN_FRONT_LEFT,
                                         &item) >= 0;
}

bool CAlsaMixerDevice::Range(int element, MixerValue value, long& min, long& max) const
{
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    switch (value) {
    case MixerValue::CaptureVolume:
        return snd_mixer_selem_get_capture_volume_range(e, &min, &max) >= 0;
    case MixerValue::PlaybackVolume:
        return snd_mixer_selem_get_playback_volume_range(e, &min, &max) >= 0;
    case MixerValue::PlaybackSwitch:
        // A switch has no range in ALSA, so off and on are given as 0 and 1, which lets callers
        // treat it like a volume.
        min = 0;
        max = 1;
        return true;
    }
    return false;
}

bool CAlsaMixerDevice::Get(int element, MixerValue value, long& raw) const
{
    Refresh();
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    // The front left channel stands for the whole element, which fits Set, where all channels get
    // the same value.
    const auto channel = SND_MIXER_SCHN_FRONT_LEFT;
    switch (value) {
    case MixerValue::CaptureVolume:
        return snd_mixer_selem_get_capture_volume(e, channel, &raw) >= 0;
    case MixerValue::PlaybackVolume:
        return snd_mixer_selem_get_playback_volume(e, channel, &raw) >= 0;
    case MixerValue::PlaybackSwitch: {
        // ALSA writes the switch state to an int, so it can't go straight into the long; raw stays
        // unchanged on failure.
        int on = 0;
        if (snd_mixer_selem_get_playback_switch(e, channel, &on) < 0)
            return false;
        raw = on;
        return true;
    }
    }
    return false;
}

bool CAlsaMixerDevice::Set(int element, MixerValue value, long raw)
{
    // All channels of the element take one value, as a single mixer control.
    snd_mixer_elem_t* e = m_elements.at(static_cast<std::size_t>(element));
    // Volumes are in the raw units Range reports and aren't clamped here. For the switch, a
    // nonzero raw such as 5 becomes 1.
    switch (value) {
    case MixerValue::CaptureVolume:
        return snd_mixer_selem_set_capture_volume_all(e, raw) >= 0;
    case MixerValue::PlaybackVolume:
        return snd_mixer_selem_set_playback_volume_all(e, raw) >= 0;
    case MixerValue::PlaybackSwitch:
        return snd_mixer_selem_set_playback_switch_all(e, raw != 0 ? 1 : 0) >= 0;
    }
    return false;
}

bool ProbeDefaultPcm(bool capture)
{
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return false;
    // The 1 after the rate allows ALSA to resample, so hardware without 22050 Hz can still pass.
    // The last argument is the latency in microseconds, half a second.
    const bool ok =
        snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 22050, 1, 500000) >= 0;
    snd_pcm_close(pcm);
    return ok;
}
