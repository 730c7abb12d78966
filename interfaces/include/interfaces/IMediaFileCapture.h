#pragma once
// KVMediaFile: a video or sound file played as a live source. The file
// plays on the owner's screen and speakers while its sound is encoded into
// audio packets (AudioTypes.h) as a microphone's would be, and its pictures
// into frames with VIDEO_FRAME_HEAD (VideoTypes.h, Xvid) as a camera's
// would be.
//
// Threads:
// - CreateMediaFileCapture and every IMediaFileCapture operation on the
//   owner's (creating) thread, which has a thread loop (or the program's
//   user-interface loop is registered). Release is never called from inside
//   a notification of a streaming thread.
// - Demultiplexing, decoding and encoding run on the library's own threads,
//   paced by the sound output's played samples when the file plays sound,
//   by the base clock otherwise.
// - OnMediaFileAudioData and IsMediaFileAudioEnable on the audio thread;
//   OnMediaFileVideoData and IsMediaFileVideoEnable on the video thread;
//   OnMediaFileState and OnMediaFileEnd on the owner's thread.
// - Release stops every thread first; no notification comes after it
//   returns.
#include <string>

#include "interfaces/AudioTypes.h"
#include "interfaces/KVExport.h"

class wxWindow;

// Implemented by the owner; slot order is part of the interface.
class KV_INTERFACE IMediaFileCaptureNotify {
public:
    // One whole audio packet (head, payload, 0xF0); the buffer is the
    // library's and valid during the call.
    virtual void OnMediaFileAudioData(const char* packet, int length) = 0;
    // Asked before each decoded sound block is queued for encoding; false
    // drops the block (it still plays).
    virtual bool IsMediaFileAudioEnable() = 0;
    // One encoded frame, VIDEO_FRAME_HEAD in front.
    virtual void OnMediaFileVideoData(const char* frame, int length) = 0;
    // True once the picture branch is built during creation; false at
    // Release, and when creation fails.
    virtual void OnMediaFileState(bool built) = 0;
    // Asked for each picture the frame rate lets through; false skips its
    // conversion and encoding.
    virtual bool IsMediaFileVideoEnable() = 0;
    // Playback reached the end of the file (once each time).
    virtual void OnMediaFileEnd() = 0;

protected:
    ~IMediaFileCaptureNotify() = default;
};

class KV_INTERFACE IMediaFileCapture {
public:
    // Reports OnMediaFileState(false), stops playback and its threads,
    // frees everything and deletes the object.
    virtual void Release() = 0;
    // 1 .. 100 (clamped); the sound is attenuated by ln(v / 100) /
    // ln(1.0001) / 4.6 hundredths of a decibel, 1 silences it. Nothing
    // without sound.
    virtual void SetVolume(int volume) = 0;
    virtual int GetVolume() = 0;
    // Muting keeps the volume, unmuting sets it again.
    virtual void SetMute(bool mute) = 0;
    virtual bool IsMute() = 0;
    // -1 .. 1 (clamped): -1 silences the right channel, 1 the left.
    virtual void SetBalance(int balance) = 0;
    virtual int GetBalance() = 0;
    // The video window inside the video parent.
    virtual void SetVideoPosition(int x, int y, int width, int height) = 0;
    virtual void ShowVideo(bool show) = 0;
    virtual bool HasAudio() = 0;
    virtual bool HasVideo() = 0;
    // The duration in whole seconds divided by this object's position unit,
    // which the call sets: 1 second, times 10 as long as the quotient would
    // exceed 30000.
    virtual int GetDuration() = 0;
    // The position in seconds divided by the unit.
    virtual int GetCurrentPosition() = 0;
    // Pauses, seeks to position x unit seconds (at most the duration; the
    // picture there is shown) and plays.
    virtual void SetCurrentPosition(unsigned position) = 0;
    // Less than a second from the end (or at it), playback starts again at
    // 0.
    virtual bool Play() = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    virtual bool IsStopped() = 0;
    virtual bool IsPaused() = 0;
    virtual bool IsRunning() = 0;
    // The next encoded video frame is a key frame.
    virtual void RequestKeyFrame() = 0;

protected:
    ~IMediaFileCapture() = default;
};

// Opens the file at path and plays it at once: its picture in a window that
// fills videoParent (null: nothing is shown, frames are still made), its
// sound on the default output. Sound is encoded with codec (Speex wide
// band: 1); pictures are let through at most framesPerSecond times a second
// of the file. Null, after OnMediaFileState(false), when the file cannot be
// opened or has neither usable sound nor picture, when the codec cannot be
// encoded, or when the calling thread has no loop.
KVMEDIAFILE_API IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow* videoParent,
                                                          IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                                          int framesPerSecond);

// The same factory under a plain C name, for callers that load the library
// only when a file is first played (it brings the codecs with it).
using MediaFileCaptureEntry = IMediaFileCapture* (*)(const std::wstring& path, wxWindow* videoParent,
                                                     IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                                     int framesPerSecond);
constexpr const char* kMediaFileCaptureEntry = "KVCreateMediaFileCapture";
constexpr const char* kMediaFileLibrary = "libKVMediaFile.so";
