#pragma once
// What the stand-in keeps of a running vodozad room, as tests read it: the
// roles, the room's switches and shared panes, and the running vote.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct CRoomVote {
    std::uint32_t id = 0;
    std::string subject;
    bool multichoose = false;
    std::vector<std::string> options;
    std::vector<std::uint32_t> counts;
    std::set<std::uint32_t> voted;
};

struct CVodozadRoomState {
    std::set<std::uint32_t> inside;
    std::set<std::uint32_t> chairs;
    std::set<std::uint32_t> speakers;
    std::set<std::uint32_t> applicants;      // asked for the floor, not answered yet
    std::map<std::uint32_t, int> broadcast;  // 0 audio and video, 1 video, 2 audio
    std::set<std::uint32_t> wbControl;
    std::set<std::uint32_t> ieControl;
    bool lock = false;
    std::uint8_t chatmode = 0;
    bool datalock = false;
    bool wbopen = false;
    std::uint32_t wbOwner = 0;
    bool desktopopen = false;
    std::uint32_t sharer = 0;
    bool iesyncopen = false;
    std::uint8_t scrn1tmtype = 250;
    std::string text;
    std::uint32_t color = 0;
    bool hasVote = false;
    CRoomVote vote;
};
