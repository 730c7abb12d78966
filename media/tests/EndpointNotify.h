#pragma once
// What the endpoint tests hear from senders and receivers: the connected
// calls with the relay's address, key-frame requests, and every packet or
// frame delivered. Called on network threads.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "media/IAudioReceiver.h"
#include "media/IAudioSender.h"
#include "media/IVideoReceiver.h"
#include "media/IVideoSender.h"

// The connected calls and what was delivered, whatever the medium.
class CHeard {
public:
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return packets.size();
    }
    std::vector<std::string> Packets()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return packets;
    }

    std::atomic<std::uint32_t> relay{0};
    std::atomic<int> connected{0};

protected:
    void Connected(std::uint32_t ip)
    {
        relay.store(ip);
        ++connected;
    }
    void Data(const char* data, int len)
    {
        std::lock_guard<std::mutex> lock(mutex);
        packets.emplace_back(data, static_cast<std::size_t>(len));
    }

private:
    std::mutex mutex;
    std::vector<std::string> packets;
};

class CEndpointNotify : public IAudioSenderNotify,
                        public IVideoSenderNotify,
                        public IAudioReceiverNotify,
                        public IVideoReceiverNotify,
                        public CHeard {
public:
    void OnAudioSenderConnected(std::uint32_t ip) override { Connected(ip); }
    void OnVideoSenderConnected(std::uint32_t ip) override { Connected(ip); }
    void OnVideoSenderRequestKeyFrame() override { ++keyFrames; }
    void OnAudioReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    void OnVideoReceiverConnected(std::uint32_t ip) override { Connected(ip); }
    void OnAudioReceiverData(char* data, int len) override { Data(data, len); }
    void OnVideoReceiverData(char* data, int len) override { Data(data, len); }

    std::atomic<int> keyFrames{0};
};
