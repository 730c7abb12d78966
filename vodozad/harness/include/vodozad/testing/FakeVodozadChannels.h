/*
 * Stands in for the room channels and calls in memory, turning what happens to them into text
 * lines in one shared log. The factory owns that log and passes it by reference to the channels
 * and calls it makes, so creations, starts, sends and deletions of different objects can be
 * checked in the order they happened. Destructors write to the log as well, so the factory has to
 * outlive what it hands out.
 */
#pragma once
// Channel objects for engine tests: they note what the engine asks of them
// and report a session up when the test says so.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "vodozad/IVodozadChannels.h"
#include "vodozad/KVVodozadUser.h"

struct CFakeChannelLog {
    std::vector<std::string> lines;
};

class CFakeRoomChannel : public IVodozadRoomChannel {
public:
    // The up flag is fixed here for the channel's whole life.
    CFakeRoomChannel(CFakeChannelLog& log, std::string kind, std::uint32_t owner, std::uint32_t id, bool up)
        : m_log(log), m_kind(std::move(kind)), m_id(id), m_up(up)
    {
        // Uses m_kind because kind has already been moved from. The owner is noted here and not
        // kept.
        m_log.lines.push_back("create " + m_kind + " " + std::to_string(owner) + " " + std::to_string(id));
    }
    ~CFakeRoomChannel() override { m_log.lines.push_back("delete " + m_kind); }
    std::uint32_t GetChannelID() const override { return m_id; }
    void Connect() override { m_log.lines.push_back("connect " + m_kind); }
    void ReleaseConnections() override { m_log.lines.push_back("release " + m_kind); }
    bool IsSessionUp() const override { return m_up; }
    tagVodozadRelay GetSessionRelay() const override { return {0x7F000001u, 0, 0, 6000}; }
    void StartSession() override { m_log.lines.push_back("start " + m_kind); }
    void SendData(const char*, std::uint32_t length) override
    {
        // The length stands for the data; the bytes themselves are not kept.
        m_log.lines.push_back("data " + m_kind + " " + std::to_string(length));
    }

private:
    CFakeChannelLog& m_log;
    std::string m_kind;
    std::uint32_t m_id;
    bool m_up;
};

class CFakeCall : public IVodozadCall {
public:
    CFakeCall(CFakeChannelLog& log, std::string kind, std::uint32_t uid)
        : m_log(log), m_kind(std::move(kind)), m_uid(std::to_string(uid))
    {
    }
    // Marks the moment the call's owner lets go of it, e.g. "release wb call 5".
    ~CFakeCall() override { m_log.lines.push_back("release " + m_kind + " call " + m_uid); }
    void Start() override { m_log.lines.push_back("start " + m_kind + " call " + m_uid); }
    void SetAddress(const tagVodozadRelay& relay) override
    {
        // Shows the port alone, so two relays that differ only in address give the same line.
        m_log.lines.push_back(m_kind + " call " + m_uid + " to " + std::to_string(relay.port));
    }

private:
    CFakeChannelLog& m_log;
    std::string m_kind;
    std::string m_uid;
};

class CFakeVodozadChannels : public IVodozadChannelFactory {
public:
    CFakeChannelLog log;
    // Read when a channel is created, so a change reaches later channels but not existing ones.
    bool sessionUp = false;
    bool callsFail = false;

    std::unique_ptr<IVodozadRoomChannel> CreateRoomWB(CVodozadImpl&, std::uint32_t owner,
                                                      std::uint32_t channelid) override
    {
        // The owner's channel takes the relay's id; 0 asks for one.
        return std::make_unique<CFakeRoomChannel>(log, "wb", owner, channelid ? channelid : 77, sessionUp);
    }
    std::unique_ptr<IVodozadRoomChannel> CreateRoomDesktop(CVodozadImpl&, std::uint32_t owner,
                                                           std::uint32_t channelid) override
    {
        // The fallback differs from the whiteboard's 77, which keeps the two apart: owner 5 with
        // channelid 0 notes "create desktop 5 88".
        return std::make_unique<CFakeRoomChannel>(log, "desktop", owner, channelid ? channelid : 88, sessionUp);
    }
    std::unique_ptr<IVodozadCall> CreateWBCall(CVodozadImpl&, KVVodozadUser& member) override
    {
        if (callsFail)
            return nullptr;
        return std::make_unique<CFakeCall>(log, "wb", member.GetUID());
    }
    std::unique_ptr<IVodozadCall> CreateDesktopCall(CVodozadImpl&, KVVodozadUser& member, const char*,
                                                    std::uint32_t length) override
    {
        if (callsFail)
            return nullptr;
        // Comes after the failure check, so a refused call leaves no line.
        log.lines.push_back("desktop block " + std::to_string(length));
        return std::make_unique<CFakeCall>(log, "desktop", member.GetUID());
    }
};
