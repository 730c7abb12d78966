/*
 * Opens the FFmpeg libraries with dlopen and fills tables of function pointers from them, once per
 * process. The public functions go through Coding and Devices, whose static results hold the
 * table, a success flag and the first error. Loading the devices loads the coding libraries first
 * and passes on their error if that fails. Callers get a pointer into the static result, or null
 * if anything was missing.
 */
#include "avcommon/AVLibrary.h"

#include <dlfcn.h>

namespace {

// The table may be partly filled when ok is false, so it is handed out only after a look at ok.
template <typename Table>
struct CLoaded {
    Table functions;
    bool ok = false;
    std::string error;
};

// Soname("avcodec", 60) gives "libavcodec.so.60".
std::string Soname(const char* name, int major)
{
    return std::string("lib") + name + ".so." + std::to_string(major);
}

// Kept open for the life of the process: coder objects may live to its end.
// Null with error set when the library cannot be loaded.
void* Open(const char* name, int major, std::string& error)
{
    // RTLD_NOW makes a library with unresolved symbols fail here and not in a later call;
    // RTLD_LOCAL keeps its symbols out of the global lookup, so they are reached through the
    // handle.
    void* handle = dlopen(Soname(name, major).c_str(), RTLD_NOW | RTLD_LOCAL);
    // Only the first error is kept, since later ones often just follow from it.
    if (!handle && error.empty()) {
        const char* why = dlerror();
        error = why ? why : Soname(name, major) + " cannot be loaded";
    }
    return handle;
}

// F is deduced from the table field, so the cast gives the pointer the type declared in FFmpeg's
// headers.
template <typename F>
bool Resolve(void* handle, const char* symbol, F& out, std::string& error)
{
    out = handle ? reinterpret_cast<F>(dlsym(handle, symbol)) : nullptr;
    if (!out && error.empty())
        error = std::string("no ") + symbol;
    return out != nullptr;
}

// Each field of table f from the library handle of the same name.
#define KV_RESOLVE(handle, name) Resolve(handle, #name, f.name, e)

CLoaded<AVLibrary> LoadCoding()
{
    CLoaded<AVLibrary> loaded;
    AVLibrary& f = loaded.functions;
    std::string& e = loaded.error;
    void* avutil = Open("avutil", LIBAVUTIL_VERSION_MAJOR, e);
    // Without avutil the others are not tried, because they depend on it.
    void* avcodec = avutil ? Open("avcodec", LIBAVCODEC_VERSION_MAJOR, e) : nullptr;
    void* swscale = avutil ? Open("swscale", LIBSWSCALE_VERSION_MAJOR, e) : nullptr;
    void* postproc = avutil ? Open("postproc", LIBPOSTPROC_VERSION_MAJOR, e) : nullptr;
    if (!avutil || !avcodec || !swscale || !postproc)
        return loaded;
    // The single & evaluates each operand, so each field is tried even after a miss, where &&
    // would stop. The order of evaluation is not fixed, so with several functions missing the
    // error names one of them, not necessarily the first listed.
    loaded.ok = KV_RESOLVE(avcodec, avcodec_find_decoder) & KV_RESOLVE(avcodec, avcodec_find_encoder) &
                KV_RESOLVE(avcodec, avcodec_find_decoder_by_name) & KV_RESOLVE(avcodec, avcodec_find_encoder_by_name) &
                KV_RESOLVE(avcodec, avcodec_alloc_context3) & KV_RESOLVE(avcodec, avcodec_open2) &
                KV_RESOLVE(avcodec, avcodec_free_context) & KV_RESOLVE(avcodec, avcodec_send_frame) &
                KV_RESOLVE(avcodec, avcodec_receive_packet) & KV_RESOLVE(avcodec, avcodec_send_packet) &
                KV_RESOLVE(avcodec, avcodec_receive_frame) & KV_RESOLVE(avcodec, av_parser_init) &
                KV_RESOLVE(avcodec, av_parser_parse2) & KV_RESOLVE(avcodec, av_parser_close) &
                KV_RESOLVE(avcodec, av_new_packet) & KV_RESOLVE(avcodec, av_packet_alloc) &
                KV_RESOLVE(avcodec, av_packet_free) & KV_RESOLVE(avcodec, av_packet_unref) &
                KV_RESOLVE(avutil, av_frame_alloc) & KV_RESOLVE(avutil, av_frame_free) &
                KV_RESOLVE(avutil, av_frame_get_buffer) & KV_RESOLVE(avutil, av_frame_make_writable) &
                KV_RESOLVE(avutil, av_frame_unref) & KV_RESOLVE(avutil, av_channel_layout_copy) &
                KV_RESOLVE(avutil, av_mallocz) & KV_RESOLVE(avutil, av_dict_set) & KV_RESOLVE(avutil, av_dict_free) &
                KV_RESOLVE(avutil, av_opt_set_int) & KV_RESOLVE(avutil, av_image_fill_arrays) &
                KV_RESOLVE(avutil, av_image_copy) & KV_RESOLVE(swscale, sws_alloc_context) &
                KV_RESOLVE(swscale, sws_init_context) & KV_RESOLVE(swscale, sws_getContext) &
                KV_RESOLVE(swscale, sws_scale) & KV_RESOLVE(swscale, sws_freeContext) &
                KV_RESOLVE(postproc, pp_get_context) & KV_RESOLVE(postproc, pp_free_context) &
                KV_RESOLVE(postproc, pp_get_mode_by_name_and_quality) & KV_RESOLVE(postproc, pp_free_mode) &
                KV_RESOLVE(postproc, pp_postprocess);
    return loaded;
}

CLoaded<AVDeviceLibrary> LoadDevices()
{
    CLoaded<AVDeviceLibrary> loaded;
    // Runs the coding load if nothing has yet; the device libraries build on the same avutil and
    // avcodec.
    if (!LoadAVLibrary()) {
        loaded.error = AVLibraryError();
        return loaded;
    }
    AVDeviceLibrary& f = loaded.functions;
    std::string& e = loaded.error;
    void* avformat = Open("avformat", LIBAVFORMAT_VERSION_MAJOR, e);
    void* avdevice = avformat ? Open("avdevice", LIBAVDEVICE_VERSION_MAJOR, e) : nullptr;
    if (!avformat || !avdevice)
        return loaded;
    // Same use of & as in LoadCoding; ok needs all five functions.
    loaded.ok = KV_RESOLVE(avdevice, avdevice_register_all) & KV_RESOLVE(avformat, av_find_input_format) &
                KV_RESOLVE(avformat, avformat_open_input) & KV_RESOLVE(avformat, avformat_close_input) &
                KV_RESOLVE(avformat, av_read_frame);
    return loaded;
}

#undef KV_RESOLVE

const CLoaded<AVLibrary>& Coding()
{
    // C++ initialises a local static once, and other threads that arrive meanwhile wait. A failure
    // is kept as well, so a library installed later is not noticed until the process restarts.
    static const CLoaded<AVLibrary> loaded = LoadCoding();
    return loaded;
}

const CLoaded<AVDeviceLibrary>& Devices()
{
    // Its initialiser calls Coding through LoadAVLibrary; Coding never calls back, so the two
    // statics cannot wait for each other.
    static const CLoaded<AVDeviceLibrary> loaded = LoadDevices();
    return loaded;
}

}  // namespace

const AVLibrary* LoadAVLibrary()
{
    // The pointer leads into the static object, so callers may keep it and must not free it.
    return Coding().ok ? &Coding().functions : nullptr;
}

const std::string& AVLibraryError()
{
    // Loads the libraries itself if called first, so the answer does not depend on an earlier
    // LoadAVLibrary.
    return Coding().error;
}

const AVDeviceLibrary* LoadAVDeviceLibrary()
{
    return Devices().ok ? &Devices().functions : nullptr;
}

const std::string& AVDeviceLibraryError()
{
    return Devices().error;
}
