#pragma once
// What the call panes need of their session window, handed to them when a
// call opens them.
//
// User-interface thread; the functions are called there.
#include <cstdint>
#include <functional>
#include <string>

#include "AVChannelItem.h"
#include "AVMediaFactory.h"
#include "base/ThreadLoop.h"
#include "interfaces/IDlgMsg.h"

class CImageList;

struct tagCallPaneContext {
    tagCallPaneContext(IDlgMsgNotify& n, IThreadLoop& l, IAVMediaFactory& m) : notify(n), loop(l), media(m) {}

    IDlgMsgNotify& notify;
    IThreadLoop& loop;
    IAVMediaFactory& media;
    std::wstring programFolder;  // ends with '/'
    std::uint32_t selfId = 0;
    std::uint32_t peerId = 0;
    std::wstring selfName;
    std::wstring peerName;
    const CImageList* icons = nullptr;
    // The own sender reached a relay: the peer is told (video or audio).
    std::function<void(bool video, const tagMCU_ITEM& mcu)> sendMCUChange;
    std::function<void(const std::wstring& text)> systemText;
    // True while the next video call plays a media file in place of the
    // camera; path := the file.
    std::function<bool(std::wstring& path)> mediaFile;

    // The proxy the program's settings name for media, as both panes'
    // senders and receivers take it.
    tagAVProxy Proxy() const { return HostMediaProxy(notify); }
};
