#pragma once
// ALSA's simple mixer on one control device ("default": with a sound server
// running, Debian's pulse plugin points it at the server's default sink and
// source; otherwise it is the first card's).
#include "MixerDevice.h"

#include <memory>
#include <string>

struct _snd_mixer;
struct _snd_mixer_elem;

class CAlsaMixerDevice final : public IMixerDevice {
public:
    // Null when the mixer cannot be opened or loaded.
    static std::unique_ptr<CAlsaMixerDevice> Open(const std::string& card);
    ~CAlsaMixerDevice() override;

    int Count() const override;
    std::string Name(int element) const override;
    bool Has(int element, MixerValue value) const override;
    bool IsCaptureEnum(int element) const override;
    bool EnumItems(int element, std::vector<std::string>& items) const override;
    bool EnumCurrent(int element, unsigned& item) const override;
    bool Range(int element, MixerValue value, long& min, long& max) const override;
    bool Get(int element, MixerValue value, long& raw) const override;
    bool Set(int element, MixerValue value, long raw) override;

private:
    explicit CAlsaMixerDevice(_snd_mixer* mixer);
    // Reads the server's current values before a read.
    void Refresh() const;

    _snd_mixer* m_mixer;
    std::vector<_snd_mixer_elem*> m_elements;
};

// Opens and closes the default PCM device for capture or playback at 22050 Hz
// mono 16-bit; false when either cannot be opened so.
bool ProbeDefaultPcm(bool capture);
