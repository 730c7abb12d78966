/*
 * Holds the live state of one room and converts it both ways: Apply takes commands in, and the
 * const builders turn the same state back into packets for somebody who joins. Apply tests neither
 * rights nor limits, so the caller decides first whether a command may pass, with MayAddChannel
 * answering for a new channel. Forget has to run when a member leaves, since it is what clears
 * that member's entries from all the containers together.
 */
#include "RunningRoom.h"

namespace {

// Sender and receiver are both the member the packet is about.
CCmdPacket RoomPacket(const char* cmd, std::uint32_t from, std::uint32_t roomId)
{
    CCmdPacket p("VUD_VODOZAD", cmd, from, from);
    p.PutAttribUL("vodozadid", roomId);
    return p;
}

// With the prefix audio, the change's ip0 lands in audiomcuip0 of the stored item. The item's
// other attributes stay, so a later newcomer gets the announced channel with its current relay
// address.
void MoveRelay(CCmdPacket& item, const char* prefix, const CCmdPacket& change)
{
    const std::string key = prefix;
    item.PutAttribUL(key + "mcuip0", change.GetAttribUL("ip0"));
    item.PutAttribUL(key + "mcuip1", change.GetAttribUL("ip1"));
    item.PutAttribUL(key + "mcuip2", change.GetAttribUL("ip2"));
    item.PutAttribUS(key + "mcuport", change.GetAttribUS("port"));
}

}  // namespace

// Roles and broadcasts follow the packet's memberid, which may name somebody other than the
// sender; panes, channels and source counts belong to the sender. A command not listed here
// changes nothing.
void CRunningRoom::Apply(std::uint32_t sender, const CCmdPacket& p)
{
    const std::string cmd = p.GetCmd();
    const std::uint32_t member = p.GetAttribUL("memberid");
    if (cmd == "SET_SPOKEN_MAN" || cmd == "ACCEPT_SPOKEN_MAN") {
        // Becoming a speaker also settles a pending application, so the member must leave the
        // applicants in the same step.
        speakers.insert(member);
        applicants.erase(member);
    } else if (cmd == "STOP_SPOKEN_MAN") {
        speakers.erase(member);
    } else if (cmd == "BROCAST_AUDIOVIDEO") {
        // The numbers 0, 1 and 2 are positions in the command table of Holders; the two places
        // have to change together.
        broadcast[member] = 0;
    } else if (cmd == "BROCAST_VIDEO") {
        broadcast[member] = 1;
    } else if (cmd == "BROCAST_AUDIO") {
        broadcast[member] = 2;
    } else if (cmd == "STOP_BROCAST") {
        broadcast.erase(member);
    } else if (cmd == "OPEN_WB") {
        wbopen = true;
        // The owner is remembered so that Forget can close the board when this user goes.
        wbOwner = sender;
    } else if (cmd == "CLOSE_WB") {
        wbopen = false;
        wbOwner = 0;
    } else if (cmd == "OPEN_DESKTOP") {
        desktopopen = true;
        sharer = sender;
    } else if (cmd == "CLOSE_DESKTOP") {
        desktopopen = false;
        sharer = 0;
    } else if (cmd == "OPEN_IESYNC") {
        iesyncopen = true;
    } else if (cmd == "CLOSE_IESYNC") {
        iesyncopen = false;
    } else if (cmd == "SET_VODOZAD_TMTYPE") {
        scrn1tmtype = p.GetAttribUC("tmtype");
    } else if (cmd == "AFFICHE") {
        text = p.GetAttrib("text");
        color = p.GetAttribUL("color");
    } else if (cmd == "MEMBER_RUN_ITEM") {
        // The whole packet is kept, because MemberState hands it out again unchanged. Announcing
        // the same index again replaces the earlier item.
        m_channels[sender][p.GetAttribUL("channelindex")] = p;
    } else if (cmd == "DELETE_MEMBER_RUN_ITEM") {
        m_channels[sender].erase(p.GetAttribUL("channelindex"));
    } else if (cmd == "AUDIO_ADDRESS_CHANGE" || cmd == "VIDEO_ADDRESS_CHANGE") {
        auto& channels = m_channels[sender];
        auto it = channels.find(p.GetAttribUL("channelindex"));
        // A change for a channel that was not announced is ignored: there is no item to rewrite,
        // and a bare address would not make one.
        if (it != channels.end())
            MoveRelay(it->second, cmd == "AUDIO_ADDRESS_CHANGE" ? "audio" : "video", p);
    } else if (cmd == "VODOZAD_AUDIO_COUNT") {
        m_audioCount[sender] = p.GetAttribUC("audiocount");
    } else if (cmd == "VODOZAD_VIDEO_COUNT") {
        m_videoCount[sender] = p.GetAttribUC("videocount");
    } else if (cmd == "USER_DATA") {
        const std::string sub = p.GetAttrib("subcmd");
        // Control sub-commands name the member in signed decimal.
        const std::uint32_t controlled = p.GetAttribUN("memberid");
        if (sub == "CTL_WB")
            wbControl.insert(controlled);
        else if (sub == "NO_CTL_WB")
            wbControl.erase(controlled);
        else if (sub == "CTL_IE")
            ieControl.insert(controlled);
        else if (sub == "NO_CTL_IE")
            ieControl.erase(controlled);
    }
}

// Asks about the state before the channel is added; nothing is reserved, so Apply must follow
// before the next question for this member.
bool CRunningRoom::MayAddChannel(std::uint32_t member, std::uint32_t channelindex) const
{
    if (channelindex == kMediaFileChannel)
        return true;
    auto it = m_channels.find(member);
    if (it == m_channels.end())
        return true;
    // A known index replaces its item and takes no new place, so it passes even at the limit.
    if (it->second.count(channelindex))
        return true;
    // The media-file channel is left out of the count: with 16 ordinary channels and that one, 17
    // - 1 = 16 is not below 16, and a further index is refused.
    std::size_t others = it->second.size() - it->second.count(kMediaFileChannel);
    return others < kMaxChannels;
}

void CRunningRoom::Forget(std::uint32_t uid)
{
    chairs.erase(uid);
    speakers.erase(uid);
    applicants.erase(uid);
    broadcast.erase(uid);
    wbControl.erase(uid);
    ieControl.erase(uid);
    m_channels.erase(uid);
    m_audioCount.erase(uid);
    m_videoCount.erase(uid);
    // The board and the shared desktop end with their owner's connection.
    if (wbOwner == uid) {
        wbopen = false;
        wbOwner = 0;
    }
    if (sharer == uid) {
        desktopopen = false;
        sharer = 0;
    }
}

std::uint8_t CRunningRoom::AudioCount(std::uint32_t uid) const
{
    auto it = m_audioCount.find(uid);
    return it == m_audioCount.end() ? 0 : it->second;
}

std::uint8_t CRunningRoom::VideoCount(std::uint32_t uid) const
{
    auto it = m_videoCount.find(uid);
    return it == m_videoCount.end() ? 0 : it->second;
}

// Channels come first, in index order, then the counts that were announced.
std::vector<CCmdPacket> CRunningRoom::MemberState(std::uint32_t member, std::uint32_t roomId) const
{
    std::vector<CCmdPacket> out;
    auto it = m_channels.find(member);
    if (it != m_channels.end())
        for (const auto& [index, item] : it->second)
            out.push_back(item);
    // Looks in the map instead of calling AudioCount alone, since that returns 0 both for a member
    // who announced none and for one who announced nothing; only the first is sent.
    if (m_audioCount.count(member)) {
        CCmdPacket p = RoomPacket("VODOZAD_AUDIO_COUNT", member, roomId);
        p.PutAttribUC("audiocount", AudioCount(member));
        out.push_back(p);
    }
    if (m_videoCount.count(member)) {
        CCmdPacket p = RoomPacket("VODOZAD_VIDEO_COUNT", member, roomId);
        p.PutAttribUC("videocount", VideoCount(member));
        out.push_back(p);
    }
    return out;
}

CCmdPacket CRunningRoom::RoomRunItem(std::uint32_t roomId, std::uint32_t creator, std::uint32_t lecture,
                                     std::uint32_t touid) const
{
    CCmdPacket p("VUD_VODOZAD", "ROOM_RUN_ITEM", touid, touid);
    p.PutAttribUL("vodozadid", roomId);
    p.PutAttribUL("creatorid", creator);
    p.PutAttribUL("userlectureid", lecture);
    p.PutAttribBL("wbopen", wbopen);
    p.PutAttribBL("desktopopen", desktopopen);
    p.PutAttribBL("iesyncopen", iesyncopen);
    // Chat is reported closed in every such packet; no kept state stands behind it.
    p.PutAttribBL("chatopen", false);
    p.PutAttribBL("lock", lock);
    p.PutAttribUC("chatmode", chatmode);
    p.PutAttribBL("datalock", datalock);
    p.PutAttribUC("scrn1tmtype", scrn1tmtype);
    p.PutAttrib("text", text);
    p.PutAttribUL("color", color);
    return p;
}

// A newcomer can replay these packets like live commands. Each names the holder as its sender,
// whoever gave the role at the time.
std::vector<CCmdPacket> CRunningRoom::Holders(std::uint32_t roomId) const
{
    std::vector<CCmdPacket> out;
    auto role = [&](const char* cmd, std::uint32_t uid) {
        CCmdPacket p = RoomPacket(cmd, uid, roomId);
        p.PutAttribUL("memberid", uid);
        out.push_back(p);
    };
    for (std::uint32_t uid : chairs)
        role("SET_HOST_MAN", uid);
    for (std::uint32_t uid : speakers)
        role("SET_SPOKEN_MAN", uid);
    static const char* const kBroadcast[] = {"BROCAST_AUDIOVIDEO", "BROCAST_VIDEO", "BROCAST_AUDIO"};
    for (const auto& [uid, state] : broadcast)
        if (state >= 0 && state <= 2)
            role(kBroadcast[state], uid);
    auto control = [&](const char* sub, std::uint32_t uid) {
        CCmdPacket p("VUD_VODOZAD", "USER_DATA", uid, 0);
        p.PutAttribUL("vodozadid", roomId);
        p.PutAttrib("subcmd", sub);
        // Written in the signed form that Apply reads for USER_DATA, unlike the memberid of the
        // role packets above.
        p.PutAttribUN("memberid", uid);
        out.push_back(p);
    };
    for (std::uint32_t uid : wbControl)
        control("CTL_WB", uid);
    for (std::uint32_t uid : ieControl)
        control("CTL_IE", uid);
    return out;
}

CCmdPacket CRunningRoom::PollResult(std::uint32_t roomId) const
{
    CCmdPacket p("VUD_VODOZAD", "POLL_RESULT", 0, 0);
    p.PutAttribUL("vodozadid", roomId);
    p.PutAttrib("subject", vote.subject);
    p.PutAttribUL("optioncount", static_cast<std::uint32_t>(vote.options.size()));
    // Options and counts are paired by position, so vote.counts must be at least as long as
    // vote.options. Two options give option0, count0, option1 and count1.
    for (std::size_t k = 0; k < vote.options.size(); ++k) {
        p.PutAttrib("option" + std::to_string(k), vote.options[k]);
        p.PutAttribUL("count" + std::to_string(k), vote.counts[k]);
    }
    return p;
}
