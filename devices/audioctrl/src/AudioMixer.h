/*
 * Owns the mixer device together with the element lookup built from it, and ends through Release,
 * which deletes the object.
 */
#pragma once
// The system mixer object of CreateAudioMixer over one mixer device.
#include "MixerDevice.h"
#include "MixerInfo.h"
#include "interfaces/AudioCtrl.h"

#include <memory>

class CAudioMixer final : public IAudioMixer {
public:
    explicit CAudioMixer(std::unique_ptr<IMixerDevice> device);
    virtual ~CAudioMixer();

    float GetMicrophoneVolume() override;
    void SetMicrophoneVolume(float volume) override;
    float GetSpeakerVolume() override;
    void SetSpeakerVolume(float volume) override;
    void SetSpeakerMute(bool mute) override;
    bool IsSpeakerMute() override;
    void Release() override;

    const CMixerInfo& Info() const { return m_info; }

private:
    // Must stay declared before m_info: members are built in this order, and m_info's construction
    // uses the device.
    std::unique_ptr<IMixerDevice> m_device;
    CMixerInfo m_info;
};
