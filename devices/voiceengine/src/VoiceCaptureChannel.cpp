/*
 * Turns microphone blocks into voice packets. PassAudioBlock decides whether a block is worth
 * encoding; an encoded one comes back through OnAudioCapData, which rebuilds its tail and passes
 * it to the owner's notification. Create makes the detector before the channel that calls back
 * into this object, and Release takes them down in the opposite order.
 */
#include "VoiceCaptureChannel.h"

#include "VoiceSwitches.h"

#include <algorithm>
#include <cmath>
#include <cstring>

IVoiceCaptureChannel* CVoiceCaptureChannel::Create(IVoiceCaptureChannelNotify& notify)
{
    auto* channel = new CVoiceCaptureChannel(notify);
    // The detector exists before the first block can reach the gate.
    channel->m_detector = speex_preprocess_state_init(kAudioFrameSamples, kAudioSampleRate);
    if (!channel->m_detector) {
        // Release copes with a half-built object: both members start null and are tested before
        // use.
        channel->Release();
        return nullptr;
    }
    int off = 0;
    int on = 1;
    speex_preprocess_ctl(channel->m_detector, SPEEX_PREPROCESS_SET_DENOISE, &off);
    speex_preprocess_ctl(channel->m_detector, SPEEX_PREPROCESS_SET_AGC, &off);
    speex_preprocess_ctl(channel->m_detector, SPEEX_PREPROCESS_SET_DEREVERB, &off);
    speex_preprocess_ctl(channel->m_detector, SPEEX_PREPROCESS_SET_VAD, &on);
    channel->m_channel = CreateGatedAudioCaptureChannel(*channel, *channel, 0, AUDIO_CODEC_SPEEX_WB);
    if (!channel->m_channel) {
        channel->Release();
        return nullptr;
    }
    return channel;
}

CVoiceCaptureChannel::CVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify) : m_notify(notify) {}

CVoiceCaptureChannel::~CVoiceCaptureChannel()
{
    if (m_detector)
        speex_preprocess_state_destroy(m_detector);
}

void CVoiceCaptureChannel::Release()
{
    // After this no block reaches the gate or the notifications.
    if (m_channel)
        m_channel->Release();
    m_channel = nullptr;
    delete this;
}

int CVoiceCaptureChannel::GetInputLevel()
{
    return m_channel ? LevelOfPeak(m_channel->GetAudioLevel()) : 0;
}

bool CVoiceCaptureChannel::PassAudioBlock(const short* pcm, int bytes)
{
    if (!VoiceActivityDetection())
        return true;
    // The detector judges a copy: the block goes on to the encoder as it was.
    bool speech = false;
    // The offset counts bytes, hence the halving for the short pointer. One frame of speech passes
    // the whole block. The detector call stands left of the || so that it runs for each full
    // frame, even after speech was found.
    for (int at = 0; at + kAudioFrameBytes <= bytes; at += kAudioFrameBytes) {
        std::copy(pcm + at / 2, pcm + at / 2 + kAudioFrameSamples, m_frame);
        speech = speex_preprocess_run(m_detector, m_frame) != 0 || speech;
    }
    return speech;
}

void CVoiceCaptureChannel::OnAudioCapData(const char* packet, int length)
{
    if (length < static_cast<int>(kAudioPacketOverhead) ||
        length + static_cast<int>(kVoicePacketKeySize) > static_cast<int>(sizeof(m_packet)))
        return;
    // Head and payload stay; the key and 0xF1 replace the trailer.
    const int body = length - 1;
    std::memcpy(m_packet, packet, static_cast<std::size_t>(body));
    // Read once, so that a key set meanwhile cannot mix into these four bytes. The low byte goes
    // first: 0x12345678 is sent as 78 56 34 12.
    const std::uint32_t key = m_key;
    m_packet[body] = static_cast<char>(key & 0xFF);
    m_packet[body + 1] = static_cast<char>((key >> 8) & 0xFF);
    m_packet[body + 2] = static_cast<char>((key >> 16) & 0xFF);
    m_packet[body + 3] = static_cast<char>((key >> 24) & 0xFF);
    m_packet[body + 4] = static_cast<char>(kVoicePacketTrailer);
    // A 60-byte audio packet leaves as 64: 59 bytes kept, 4 of key and the trailer.
    const int voiceLength = length + static_cast<int>(kVoicePacketKeySize);
    m_notify.OnVoiceCaptureData(m_packet, voiceLength);
    m_bitrate.OnDeliver(voiceLength);
}
