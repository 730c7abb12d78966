#pragma once
// FFmpeg, loaded by its sonames with the first object that needs it rather
// than linked: together with the few hundred libraries Debian builds it
// against (librsvg, SDL, the GL dispatch, flite's voices through
// libavfilter among them) it costs a program tens of milliseconds to load
// and tens of megabytes resident, and a client that never codes a sound or
// a picture should not pay for it. The codec layers and the video library
// call FFmpeg through these tables only; the headers are taken at build
// time, and the sonames are those of the headers' major versions.
//
// Threads: any. The first call loads the libraries; calls meanwhile on
// other threads wait for it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libpostproc/postprocess.h>
#include <libswscale/swscale.h>
}

#include <string>

// libavutil, libavcodec, libswscale and libpostproc: coding, conversion and
// post-processing of pictures and sound.
struct AVLibrary {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_find_encoder) avcodec_find_encoder = nullptr;
    decltype(&::avcodec_find_decoder_by_name) avcodec_find_decoder_by_name = nullptr;
    decltype(&::avcodec_find_encoder_by_name) avcodec_find_encoder_by_name = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
    decltype(&::av_parser_init) av_parser_init = nullptr;
    decltype(&::av_parser_parse2) av_parser_parse2 = nullptr;
    decltype(&::av_parser_close) av_parser_close = nullptr;
    decltype(&::av_new_packet) av_new_packet = nullptr;
    decltype(&::av_packet_alloc) av_packet_alloc = nullptr;
    decltype(&::av_packet_free) av_packet_free = nullptr;
    decltype(&::av_packet_unref) av_packet_unref = nullptr;
    decltype(&::av_frame_alloc) av_frame_alloc = nullptr;
    decltype(&::av_frame_free) av_frame_free = nullptr;
    decltype(&::av_frame_get_buffer) av_frame_get_buffer = nullptr;
    decltype(&::av_frame_make_writable) av_frame_make_writable = nullptr;
    decltype(&::av_frame_unref) av_frame_unref = nullptr;
    decltype(&::av_channel_layout_copy) av_channel_layout_copy = nullptr;
    decltype(&::av_mallocz) av_mallocz = nullptr;
    decltype(&::av_dict_set) av_dict_set = nullptr;
    decltype(&::av_dict_free) av_dict_free = nullptr;
    decltype(&::av_opt_set_int) av_opt_set_int = nullptr;
    decltype(&::av_image_fill_arrays) av_image_fill_arrays = nullptr;
    decltype(&::av_image_copy) av_image_copy = nullptr;
    decltype(&::sws_alloc_context) sws_alloc_context = nullptr;
    decltype(&::sws_init_context) sws_init_context = nullptr;
    decltype(&::sws_getContext) sws_getContext = nullptr;
    decltype(&::sws_scale) sws_scale = nullptr;
    decltype(&::sws_freeContext) sws_freeContext = nullptr;
    decltype(&::pp_get_context) pp_get_context = nullptr;
    decltype(&::pp_free_context) pp_free_context = nullptr;
    decltype(&::pp_get_mode_by_name_and_quality) pp_get_mode_by_name_and_quality = nullptr;
    decltype(&::pp_free_mode) pp_free_mode = nullptr;
    decltype(&::pp_postprocess) pp_postprocess = nullptr;
};

// libavformat and libavdevice over the above: reading a camera. Apart,
// because libavdevice alone brings in most of the libraries named above.
struct AVDeviceLibrary {
    decltype(&::avdevice_register_all) avdevice_register_all = nullptr;
    decltype(&::av_find_input_format) av_find_input_format = nullptr;
    decltype(&::avformat_open_input) avformat_open_input = nullptr;
    decltype(&::avformat_close_input) avformat_close_input = nullptr;
    decltype(&::av_read_frame) av_read_frame = nullptr;
};

// Null when a library cannot be loaded or lacks one of the functions; the
// answer is kept for the life of the process.
const AVLibrary* LoadAVLibrary();
// Why LoadAVLibrary gave null; empty otherwise.
const std::string& AVLibraryError();
// As LoadAVLibrary, for the device libraries; loads those of AVLibrary too.
const AVDeviceLibrary* LoadAVDeviceLibrary();
const std::string& AVDeviceLibraryError();
