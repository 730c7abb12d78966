#pragma once
// The factories a call's channels and panes make their media objects with:
// the relay senders and receivers of the media transport, the voice engine's
// channels, the camera and the video player of the video library, the audio
// engine's player and the recording writer. The session passes the one of
// the libraries (AVMediaFactory()); tests pass their own, which record the
// order of attempts and hand out fakes.
//
// Threads: as the libraries' own factories (the window thread for senders,
// receivers, devices and writers; the transport's thread for the players,
// which a receive channel makes with its first packet).
#include <cstdint>
#include <string>

#include "interfaces/AudioCtrl.h"
#include "interfaces/IMediaFileCapture.h"
#include "interfaces/IKVCRecord.h"
#include "interfaces/IVideoCap.h"
#include "interfaces/IVideoPlayMgr.h"
#include "AnnouncedRelay.h"
#include "interfaces/VoiceEngine.h"
#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"

class wxWindow;

// The proxy of a TCP transport; type 0 is none.
struct tagAVProxy {
    int type = 0;
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
};

// The proxy the program's settings name for media, as every sender and
// receiver of the session takes it.
inline tagAVProxy HostMediaProxy(IDlgMsgNotify& host)
{
    tagAVProxy p;
    p.type = host.GetProxyType();
    if (p.type != 0)
        host.GetProxyInfo(p.host, p.port, p.user, p.password);
    return p;
}

class IAVMediaFactory {
public:
    virtual IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId,
                                               const tagMCU_ITEM& mcu) = 0;
    virtual IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId,
                                               const tagMCU_ITEM& mcu, const tagAVProxy& proxy) = 0;
    virtual IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId,
                                               const tagMCU_ITEM& mcu) = 0;
    virtual IVideoSender* CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId,
                                               const tagMCU_ITEM& mcu, const tagAVProxy& proxy) = 0;

    virtual IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUid) = 0;
    virtual IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   const tagMCU_ITEM& sender, const tagMCU_ITEM& ring,
                                                   std::uint32_t localUid) = 0;
    virtual IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                                   const tagMCU_ITEM& sender, const tagMCU_ITEM& ring,
                                                   std::uint32_t localUid, const tagAVProxy& proxy) = 0;
    virtual IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   std::uint32_t peerUid) = 0;
    virtual IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   const tagMCU_ITEM& sender, const tagMCU_ITEM& ring,
                                                   std::uint32_t localUid) = 0;
    virtual IVideoReceiver* CreateVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                                   const tagMCU_ITEM& sender, const tagMCU_ITEM& ring,
                                                   std::uint32_t localUid, const tagAVProxy& proxy) = 0;

    virtual IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify) = 0;
    virtual IVoicePlayerChannel* CreateVoicePlayerChannel() = 0;
    virtual IAudioPlayerChannel* CreateAudioPlayerChannel(IAudioPlayerChannelNotify& notify) = 0;
    virtual IVideoCap* CreateVideoCaptureMgr(wxWindow* preview, int device, KVVIDEO_CODEC_TYPE codec,
                                             KVVIDEO_SIZE_TYPE size, FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality,
                                             bool denoise, bool deinterlace, IVideoCapNotify& notify) = 0;
    virtual IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window) = 0;
    virtual bool CreateKVCRecordFactory(IKVCRecordFactory** writer, IKVCRecordEvent* event) = 0;
    // The audio engine's microphone (voice mail) and a media file played as
    // the call's source.
    virtual IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device,
                                                            AUDIO_CODEC_TYPE codec) = 0;
    virtual IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow* window,
                                                      IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                                      int framesPerSecond) = 0;

protected:
    ~IAVMediaFactory() = default;
};

// The libraries' own factories.
IAVMediaFactory& AVMediaFactory();
