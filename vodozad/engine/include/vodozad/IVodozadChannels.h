#pragma once
// The room's shared whiteboard and desktop channels and this client's calls
// towards one member's, as the engine drives them. The channel library
// implements them behind IVodozadChannelFactory; a factory that cannot make
// an object returns null, which the engine treats as a failed creation.
//
// Threads: created, started and released on the user-interface thread; the
// objects call back into the engine from the media threads.
#include <cstdint>
#include <memory>

#include "vodozad/VodozadCommand.h"

class CVodozadImpl;
class KVVodozadUser;

// The room whiteboard or the room desktop: at the owner its relay session,
// at a member the channel its call feeds.
class IVodozadRoomChannel {
public:
    virtual ~IVodozadRoomChannel() = default;
    virtual std::uint32_t GetChannelID() const = 0;
    // Registers the channel with the local relay.
    virtual void Connect() = 0;
    // Ends the channel's connections; the engine then deletes the object.
    virtual void ReleaseConnections() = 0;
    // At the owner: whether the session to the relay is up, and where.
    virtual bool IsSessionUp() const = 0;
    virtual tagVodozadRelay GetSessionRelay() const = 0;
    // Starts the session; once up the object sends the address to every
    // member through CVodozadImpl::SendWBAddress (0) / SendDesktopAddress (0).
    virtual void StartSession() = 0;
    virtual void SendData(const char* data, std::uint32_t length) = 0;
};

// This client's receiving side of one member's whiteboard or desktop.
class IVodozadCall {
public:
    virtual ~IVodozadCall() = default;
    // Tries a direct link or asks the owner with an acknowledgement.
    virtual void Start() = 0;
    virtual void SetAddress(const tagVodozadRelay& relay) = 0;
};

class IVodozadChannelFactory {
public:
    virtual std::unique_ptr<IVodozadRoomChannel> CreateRoomWB(CVodozadImpl& engine, std::uint32_t owner,
                                                              std::uint32_t channelid) = 0;
    virtual std::unique_ptr<IVodozadRoomChannel> CreateRoomDesktop(CVodozadImpl& engine, std::uint32_t owner,
                                                                   std::uint32_t channelid) = 0;
    // Null also when the call's initialisation failed.
    virtual std::unique_ptr<IVodozadCall> CreateWBCall(CVodozadImpl& engine, KVVodozadUser& member) = 0;
    virtual std::unique_ptr<IVodozadCall> CreateDesktopCall(CVodozadImpl& engine, KVVodozadUser& member,
                                                            const char* data, std::uint32_t length) = 0;

protected:
    ~IVodozadChannelFactory() = default;
};

// Makes nothing: the room runs without whiteboard and desktop sharing.
class CNoVodozadChannels : public IVodozadChannelFactory {
public:
    std::unique_ptr<IVodozadRoomChannel> CreateRoomWB(CVodozadImpl&, std::uint32_t, std::uint32_t) override
    {
        return nullptr;
    }
    std::unique_ptr<IVodozadRoomChannel> CreateRoomDesktop(CVodozadImpl&, std::uint32_t, std::uint32_t) override
    {
        return nullptr;
    }
    std::unique_ptr<IVodozadCall> CreateWBCall(CVodozadImpl&, KVVodozadUser&) override { return nullptr; }
    std::unique_ptr<IVodozadCall> CreateDesktopCall(CVodozadImpl&, KVVodozadUser&, const char*, std::uint32_t) override
    {
        return nullptr;
    }
};
