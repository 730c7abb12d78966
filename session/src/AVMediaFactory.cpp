/*
 * Puts the media libraries' free creation functions behind one interface, so that the session's
 * channels can be given other factories instead. A call arrives with relays and a proxy as
 * structures, is spread into the plain arguments the libraries take, and the library's result goes
 * back unchanged. The one exception is the media-file capture, whose entry point is looked up at
 * run time and may be missing. The factory object holds no state of its own and is shared by all
 * callers.
 */
#include "AVMediaFactory.h"

#include "LibraryEntry.h"

namespace {

// The session's receivers of a peer's direct link live in this namespace of
// the peer-to-peer manager.
constexpr const char* kSessionNamespace = "VUD_IM";

// The media-file library carries the codecs: it is loaded when a file is
// first played to a peer, not with the session window, and stays loaded.
MediaFileCaptureEntry MediaFileLibrary()
{
    // The static is initialised by the first call, and C++ makes other threads wait for it. Its
    // value is then fixed, so a null result is kept too and the lookup is not repeated. The cast
    // is unchecked: MediaFileCaptureEntry has to match the exported function's real signature.
    static const auto entry = reinterpret_cast<MediaFileCaptureEntry>(
        FindLibraryEntry(kMediaFileLibrary, kMediaFileCaptureEntry, "media file library"));
    return entry;
}

// Each method has the name of the library function it calls, so the leading :: is essential.
// Without it the name would find the member itself: a compile error where the arguments differ,
// endless recursion where they are the same, as in CreateVoiceCaptureChannel.
class CLibraryFactory final : public IAVMediaFactory {
public:
    IAudioSender* CreateAudioSenderUDP(IAudioSenderNotify& notify, std::uint32_t channelId,
                                       const tagMCU_ITEM& mcu) override
    {
        return ::CreateAudioSenderUDP(notify, channelId, mcu.ip0, mcu.ip1, mcu.ip2, mcu.port);
    }
    IAudioSender* CreateAudioSenderTCP(IAudioSenderNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& mcu,
                                       const tagAVProxy& proxy) override
    {
        // The c_str() pointers belong to the caller's proxy object and hold only while it lives
        // unchanged. With type 0 the strings are still passed, as empty ones if the proxy was left
        // at its defaults.
        return ::CreateAudioSenderTCP(notify, channelId, mcu.ip0, mcu.ip1, mcu.ip2, mcu.port, proxy.type,
                                      proxy.host.c_str(), proxy.port, proxy.user.c_str(), proxy.password.c_str());
    }
    IVideoSender* CreateVideoSenderUDP(IVideoSenderNotify& notify, std::uint32_t channelId,
                                       const tagMCU_ITEM& mcu) override
    {
        return ::CreateVideoSenderUDP(notify, channelId, mcu.ip0, mcu.ip1, mcu.ip2, mcu.port);
    }
    IVideoSender* CreateVideoSenderTCP(IVideoSenderNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& mcu,
                                       const tagAVProxy& proxy) override
    {
        return ::CreateVideoSenderTCP(notify, channelId, mcu.ip0, mcu.ip1, mcu.ip2, mcu.port, proxy.type,
                                      proxy.host.c_str(), proxy.port, proxy.user.c_str(), proxy.password.c_str());
    }
    IAudioReceiver* CreateAudioReceiverP2P(IAudioReceiverNotify& notify, std::uint32_t channelId,
                                           std::uint32_t peerUid) override
    {
        // A direct link is addressed by the peer's uid within the namespace and takes no relay.
        // The relay receivers below take the local user's uid instead; both are plain 32-bit
        // integers, so the compiler won't notice a mix-up.
        return ::CreateAudioReceiverP2P(notify, channelId, peerUid, kSessionNamespace);
    }
    IAudioReceiver* CreateAudioReceiverUDP(IAudioReceiverNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t localUid) override
    {
        // The peer's sending relay goes first and the entry of the receiving ring second. Both
        // have the same type and spread into the same four kinds of argument, so swapping them
        // would compile.
        return ::CreateAudioReceiverUDP(notify, channelId, s.ip0, s.ip1, s.ip2, s.port, r.ip0, r.ip1, r.ip2, r.port,
                                        localUid);
    }
    IAudioReceiver* CreateAudioReceiverTCP(IAudioReceiverNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t localUid, const tagAVProxy& p) override
    {
        return ::CreateAudioReceiverTCP(notify, channelId, s.ip0, s.ip1, s.ip2, s.port, r.ip0, r.ip1, r.ip2, r.port,
                                        localUid, p.type, p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
    }
    IVideoReceiver* CreateVideoReceiverP2P(IVideoReceiverNotify& notify, std::uint32_t channelId,
                                           std::uint32_t peerUid) override
    {
        return ::CreateVideoReceiverP2P(notify, channelId, peerUid, kSessionNamespace);
    }
    IVideoReceiver* CreateVideoReceiverUDP(IVideoReceiverNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t localUid) override
    {
        return ::CreateVideoReceiverUDP(notify, channelId, s.ip0, s.ip1, s.ip2, s.port, r.ip0, r.ip1, r.ip2, r.port,
                                        localUid);
    }
    IVideoReceiver* CreateVideoReceiverTCP(IVideoReceiverNotify& notify, std::uint32_t channelId, const tagMCU_ITEM& s,
                                           const tagMCU_ITEM& r, std::uint32_t localUid, const tagAVProxy& p) override
    {
        return ::CreateVideoReceiverTCP(notify, channelId, s.ip0, s.ip1, s.ip2, s.port, r.ip0, r.ip1, r.ip2, r.port,
                                        localUid, p.type, p.host.c_str(), p.port, p.user.c_str(), p.password.c_str());
    }
    IVoiceCaptureChannel* CreateVoiceCaptureChannel(IVoiceCaptureChannelNotify& notify) override
    {
        return ::CreateVoiceCaptureChannel(notify);
    }
    // With no arguments to tell the two apart, this call would recurse without the ::.
    IVoicePlayerChannel* CreateVoicePlayerChannel() override { return ::CreateVoicePlayerChannel(); }
    IAudioPlayerChannel* CreateAudioPlayerChannel(IAudioPlayerChannelNotify& notify) override
    {
        return ::CreateAudioPlayerChannel(notify);
    }
    IVideoCap* CreateVideoCaptureMgr(wxWindow* preview, int device, KVVIDEO_CODEC_TYPE codec, KVVIDEO_SIZE_TYPE size,
                                     FRAME_RATE_TYPE rate, KVVIDEO_QUALITY_TYPE quality, bool denoise, bool deinterlace,
                                     IVideoCapNotify& notify) override
    {
        return ::CreateVideoCaptureMgr(preview, device, codec, size, rate, quality, denoise, deinterlace, notify);
    }
    IVideoPlayMgr* CreateVideoPlayMgr(IVideoPlayMgrNotify& notify, wxWindow* window) override
    {
        return ::CreateVideoPlayMgr(notify, window);
    }
    bool CreateKVCRecordFactory(IKVCRecordFactory** writer, IKVCRecordEvent* event) override
    {
        // The writer comes back through the pointer argument, and the bool is the library's own
        // result.
        return ::CreateKVCRecordFactory(writer, event);
    }
    IAudioCaptureChannel* CreateAudioCaptureChannel(IAudioCaptureChannelNotify& notify, int device,
                                                    AUDIO_CODEC_TYPE codec) override
    {
        return ::CreateAudioCaptureChannel(notify, device, codec);
    }
    IMediaFileCapture* CreateMediaFileCapture(const std::wstring& path, wxWindow* window,
                                              IMediaFileCaptureNotify& notify, AUDIO_CODEC_TYPE codec,
                                              int framesPerSecond) override
    {
        const MediaFileCaptureEntry entry = MediaFileLibrary();
        // Null when the library or its entry was not found, so a caller has to check the result
        // before using it, even though the factory itself is always there.
        return entry ? entry(path, window, notify, codec, framesPerSecond) : nullptr;
    }
};

}  // namespace

IAVMediaFactory& AVMediaFactory()
{
    // Built on first use, which avoids any dependence on the order in which other files' globals
    // are initialised. Callers borrow the reference; the interface's protected destructor keeps
    // them from deleting it.
    static CLibraryFactory factory;
    return factory;
}
