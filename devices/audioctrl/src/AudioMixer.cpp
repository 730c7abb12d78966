/*
 * Turns the volume and mute calls into reads and writes of single mixer elements. m_info names the
 * element for each purpose, and m_device carries out the access.
 */
#include "AudioMixer.h"

#include "AlsaMixerDevice.h"

// m_info is built from the member, because the parameter has already been moved from.
CAudioMixer::CAudioMixer(std::unique_ptr<IMixerDevice> device) : m_device(std::move(device)), m_info(*m_device) {}

CAudioMixer::~CAudioMixer() = default;

float CAudioMixer::GetMicrophoneVolume()
{
    return CMixerInfo::ReadVolume(*m_device, m_info.MicrophoneElement(*m_device), MixerValue::CaptureVolume);
}

void CAudioMixer::SetMicrophoneVolume(float volume)
{
    CMixerInfo::WriteVolume(*m_device, m_info.MicrophoneElement(*m_device), MixerValue::CaptureVolume, volume);
}

float CAudioMixer::GetSpeakerVolume()
{
    return CMixerInfo::ReadVolume(*m_device, m_info.Master(), MixerValue::PlaybackVolume);
}

// Sets both the master and the wave element, while GetSpeakerVolume reads the master alone.
void CAudioMixer::SetSpeakerVolume(float volume)
{
    CMixerInfo::WriteVolume(*m_device, m_info.Master(), MixerValue::PlaybackVolume, volume);
    CMixerInfo::WriteVolume(*m_device, m_info.WaveOut(), MixerValue::PlaybackVolume, volume);
}

void CAudioMixer::SetSpeakerMute(bool mute)
{
    // The switch is 1 for sound on, so muting writes 0. It is written only where the element
    // exists and can be read.
    long raw = 0;
    if (m_info.Mute() >= 0 && m_device->Get(m_info.Mute(), MixerValue::PlaybackSwitch, raw))
        m_device->Set(m_info.Mute(), MixerValue::PlaybackSwitch, mute ? 0 : 1);
}

bool CAudioMixer::IsSpeakerMute()
{
    // A missing element or a failed read counts as not muted.
    long raw = 1;
    return m_info.Mute() >= 0 && m_device->Get(m_info.Mute(), MixerValue::PlaybackSwitch, raw) && raw == 0;
}

void CAudioMixer::Release()
{
    delete this;
}

IAudioMixer* CreateAudioMixer()
{
    // Both probes must pass before the mixer is opened; otherwise the caller gets null.
    if (!ProbeDefaultPcm(true) || !ProbeDefaultPcm(false))
        return nullptr;
    std::unique_ptr<CAlsaMixerDevice> device = CAlsaMixerDevice::Open("default");
    if (!device)
        return nullptr;
    return new CAudioMixer(std::move(device));
}
