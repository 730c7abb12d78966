// The library's factory: the file plays on PortAudio's default output and
// shows its pictures in render windows of the caller's video parent. It
// also sets up the library's trace.
#include <mutex>

#include "interfaces/IMediaFileCapture.h"
#include "mediafile/MediaFileCapture.h"
#include "mediafile/MediaVideoWindow.h"
#include "trace/TraceStream.h"

IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow* videoParent,
                                          IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec, int framesPerSecond)
{
    static std::once_flag trace;
    std::call_once(trace, [] { TraceInit({}); });
    mediafile::MediaFileEnvironment env;
    env.audioOutput = mediafile::OpenDefaultAudioOutput;
    env.videoOutput = mediafile::RenderWindowOutputs(videoParent);
    return mediafile::CreateCapture(path, notify, codec, framesPerSecond, std::move(env));
}

extern "C" KVMEDIAFILE_API IMediaFileCapture* KVCreateMediaFileCapture(const std::wstring& path, wxWindow* videoParent,
                                                                       IMediaFileCaptureNotify& notify,
                                                                       AUDIO_CODEC_TYPE codec, int framesPerSecond)
{
    return CreateMediaFileCapture(path, videoParent, notify, codec, framesPerSecond);
}
