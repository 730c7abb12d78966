#pragma once
// libavcodec and libavutil, loaded by their sonames with the first codec
// that needs them rather than linked: together with the few dozen codec
// libraries Debian builds them against (librsvg among them) they cost a
// program tens of milliseconds to load and several megabytes resident, and
// a client that never codes AAC should not pay for them. The codec layers
// call FFmpeg through this table; the video layer, which links FFmpeg for
// its own calls, gets the same functions back from it.
//
// Threads: any. The first call loads the libraries; calls meanwhile on
// other threads wait for it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <string>

struct AVLibrary {
    decltype(&::avcodec_find_decoder) avcodec_find_decoder = nullptr;
    decltype(&::avcodec_find_encoder) avcodec_find_encoder = nullptr;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3 = nullptr;
    decltype(&::avcodec_open2) avcodec_open2 = nullptr;
    decltype(&::avcodec_free_context) avcodec_free_context = nullptr;
    decltype(&::avcodec_send_frame) avcodec_send_frame = nullptr;
    decltype(&::avcodec_receive_packet) avcodec_receive_packet = nullptr;
    decltype(&::avcodec_send_packet) avcodec_send_packet = nullptr;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame = nullptr;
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
};

// Null when a library cannot be loaded or lacks one of the functions; the
// answer is kept for the life of the process.
const AVLibrary* LoadAVLibrary();
// Why LoadAVLibrary gave null; empty otherwise.
const std::string& AVLibraryError();
