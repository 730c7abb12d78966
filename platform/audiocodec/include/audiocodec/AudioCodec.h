#pragma once
// KVAudioCodec: the AMR-WB, AAC, G.722.1 and iLBC codecs of the audio
// library, a layer over vo-amrwbenc, opencore-amrwb and FFmpeg's own AAC
// coder. The audio library calls the objects by slot, so the order of the
// operations in each class below is part of the interface.
//
// PCM is 16-bit signed mono at 16000 Hz; PCM lengths are in bytes unless
// said otherwise. An output length is the capacity on entry and the bytes
// written on return; nothing is written past the capacity. An encode takes
// exactly one frame of PCM (frame size x 2 bytes) and writes at most one
// encoded frame; a decode writes the PCM of one frame (at most 8192 bytes).
//
// Threads: a codec object belongs to one thread at a time; different
// objects may run on different threads at once.
#include <cstdint>

#define KVAUDIOCODEC_API __attribute__((visibility("default")))

// AMR-WB: 320-sample frames. An encoded frame is one frame of the storage
// format of RFC 4867: a table-of-contents byte (frame type, quality bit)
// and the speech bits; mode 8 (23.85 kbit/s) gives 61 bytes.
class IAMRWBEncoder {
public:
    virtual bool Init() = 0;
    virtual int GetFrameSize() = 0;
    // mode: 0 to 8. *pcmBytes must be 640; false for other modes and sizes.
    virtual bool Encode(int mode, const std::int16_t* pcm, std::int32_t* pcmBytes, std::uint8_t* out,
                        std::int32_t* outLength) = 0;
    virtual void Release() = 0;

protected:
    ~IAMRWBEncoder() = default;
};

class IAMRWBDecoder {
public:
    virtual bool Init() = 0;
    // data may be null (a lost frame). A frame that is missing, flagged bad,
    // or whose length does not match the mode its first byte names goes
    // through the decoder's bad-frame path and comes out concealed. True
    // whenever the 320 samples of a frame were written; false only when
    // there is no room for them (or before Init).
    virtual bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) = 0;
    virtual void Release() = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IAMRWBDecoder() = default;
};

// G.722.1: no library for it on this platform; the factories return null
// and no object of these classes exists.
class IG7221Encoder {
public:
    virtual int GetFrameSize() = 0;
    // The PCM length here is a sample count.
    virtual bool Encode(const std::int16_t* pcm, std::int32_t samples, std::uint8_t* out, std::int32_t* outLength) = 0;
    virtual void Release() = 0;

protected:
    ~IG7221Encoder() = default;
};

class IG7221Decoder {
public:
    virtual bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) = 0;
    virtual void Release() = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IG7221Decoder() = default;
};

// AAC-LC at 16000 Hz mono, 32 kbit/s, 1024-sample frames. Each encoded
// frame is one whole ADTS frame, so a decoder needs no configuration from
// elsewhere. The encoder answers the first frame with no output (false): it
// needs one frame ahead.
class IFaacEncoder {
public:
    virtual void Release() = 0;
    // pcmBytes must be 2048.
    virtual bool Encode(const std::int16_t* pcm, std::int32_t pcmBytes, std::uint8_t* out, std::int32_t* outLength) = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IFaacEncoder() = default;
};

// Takes one ADTS frame of AAC at 16000 Hz mono; anything else (raw AAC
// without ADTS, another rate or channel layout, several frames) gives false.
class IFaacDecoder {
public:
    virtual void Release() = 0;
    virtual bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IFaacDecoder() = default;
};

// iLBC: no library for it on this platform; the factories return null and
// no object of these classes exists.
class IiLbcEncoder {
public:
    virtual void Release() = 0;
    virtual bool Encode(const std::int16_t* pcm, std::int32_t pcmBytes, std::uint8_t* out, std::int32_t* outLength) = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IiLbcEncoder() = default;
};

class IiLbcDecoder {
public:
    virtual void Release() = 0;
    virtual bool Decode(const std::uint8_t* data, std::int32_t length, std::int16_t* pcm, std::int32_t* outLength) = 0;
    virtual int GetFrameSize() = 0;

protected:
    ~IiLbcDecoder() = default;
};

// Each factory returns a new object, or null when the codec cannot be made.
KVAUDIOCODEC_API IAMRWBEncoder* CreateAMR_WB_Encoder();
KVAUDIOCODEC_API IAMRWBDecoder* CreateAMR_WB_Decoder();
KVAUDIOCODEC_API IG7221Encoder* CreateG7221Encoder(int sampleRate, int frameSamples, int bitRate);
KVAUDIOCODEC_API IG7221Decoder* CreateG7221Decoder(int sampleRate, int frameSamples, int bitRate);
// The AAC factories open the coder, the first of them loading libavcodec:
// null when it cannot be loaded or cannot open the coder.
KVAUDIOCODEC_API IFaacEncoder* CreateFaacEncoder();
KVAUDIOCODEC_API IFaacDecoder* CreateFaacDecoder();
KVAUDIOCODEC_API IiLbcEncoder* CreateiLbcEncoder();
KVAUDIOCODEC_API IiLbcDecoder* CreateiLbcDecoder();
