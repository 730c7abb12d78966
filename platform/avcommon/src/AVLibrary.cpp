#include "avcommon/AVLibrary.h"

#include <dlfcn.h>

namespace {

struct CLoaded {
    AVLibrary functions;
    bool ok = false;
    std::string error;
};

// The sonames of the libraries the headers above belong to.
std::string Soname(const char* name, int major)
{
    return std::string("lib") + name + ".so." + std::to_string(major);
}

template <typename F>
bool Resolve(void* handle, const char* symbol, F& out, std::string& error)
{
    out = reinterpret_cast<F>(dlsym(handle, symbol));
    if (!out && error.empty())
        error = std::string("no ") + symbol;
    return out != nullptr;
}

CLoaded Load()
{
    CLoaded loaded;
    // Kept open for the life of the process: codec objects may live to its
    // end.
    void* avutil = dlopen(Soname("avutil", LIBAVUTIL_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* avcodec = avutil ? dlopen(Soname("avcodec", LIBAVCODEC_VERSION_MAJOR).c_str(), RTLD_NOW | RTLD_LOCAL)
                           : nullptr;
    if (!avutil || !avcodec) {
        const char* why = dlerror();
        loaded.error = why ? why : "libavcodec cannot be loaded";
        return loaded;
    }
    AVLibrary& f = loaded.functions;
    std::string& e = loaded.error;
    loaded.ok = Resolve(avcodec, "avcodec_find_decoder", f.avcodec_find_decoder, e) &
                Resolve(avcodec, "avcodec_find_encoder", f.avcodec_find_encoder, e) &
                Resolve(avcodec, "avcodec_alloc_context3", f.avcodec_alloc_context3, e) &
                Resolve(avcodec, "avcodec_open2", f.avcodec_open2, e) &
                Resolve(avcodec, "avcodec_free_context", f.avcodec_free_context, e) &
                Resolve(avcodec, "avcodec_send_frame", f.avcodec_send_frame, e) &
                Resolve(avcodec, "avcodec_receive_packet", f.avcodec_receive_packet, e) &
                Resolve(avcodec, "avcodec_send_packet", f.avcodec_send_packet, e) &
                Resolve(avcodec, "avcodec_receive_frame", f.avcodec_receive_frame, e) &
                Resolve(avcodec, "av_new_packet", f.av_new_packet, e) &
                Resolve(avcodec, "av_packet_alloc", f.av_packet_alloc, e) &
                Resolve(avcodec, "av_packet_free", f.av_packet_free, e) &
                Resolve(avcodec, "av_packet_unref", f.av_packet_unref, e) &
                Resolve(avutil, "av_frame_alloc", f.av_frame_alloc, e) &
                Resolve(avutil, "av_frame_free", f.av_frame_free, e) &
                Resolve(avutil, "av_frame_get_buffer", f.av_frame_get_buffer, e) &
                Resolve(avutil, "av_frame_make_writable", f.av_frame_make_writable, e) &
                Resolve(avutil, "av_frame_unref", f.av_frame_unref, e) &
                Resolve(avutil, "av_channel_layout_copy", f.av_channel_layout_copy, e);
    return loaded;
}

const CLoaded& Loaded()
{
    static const CLoaded loaded = Load();
    return loaded;
}

}  // namespace

const AVLibrary* LoadAVLibrary()
{
    return Loaded().ok ? &Loaded().functions : nullptr;
}

const std::string& AVLibraryError()
{
    return Loaded().error;
}
