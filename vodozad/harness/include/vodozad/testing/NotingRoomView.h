/*
 * Records the engine's calls on the room view and plays back answers chosen by the test, with no
 * window or network behind it. Notifications pass through one helper that appends a text line,
 * while packets go to a list of their own. One mutex guards both lists inside the methods, so a
 * test can take copies while another thread is calling the view. Plain queries return a field or a
 * constant and leave no line. A test sets the answers, drives the engine, then compares the copied
 * lines and packets with what it expects.
 */
#pragma once
// A room view for engine tests: every call the engine makes is noted as one
// line ("ShowNotice 当前会议室已经被锁定"), every packet it sends is kept, and
// the answers the engine asks for are fields a test sets.
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "base/TextConv.h"
#include "vodozad/IVodozadRoomView.h"

class CNotingRoomView : public IVodozadRoomView {
public:
    // Take a copy through Lines() when another thread may still be calling the view, as direct
    // access bypasses the lock.
    std::vector<std::string> lines;
    std::vector<CCmdPacket> sent;
    // The answer fields from here on are read without the lock, so set them before the engine can
    // ask from another thread.
    bool requestFree = true;
    bool whiteboardOpen = false;
    bool desktopServerStarts = true;
    std::vector<char> desktopBlock;
    tagVideoSetting ownSetting;
    std::string natip = "10.0.0.7";

    // Back to a new view's state, for the next row of a table.
    void Reset()
    {
        // Clear() takes the lock itself. The mutex is not recursive, so Reset() must not hold it
        // around this call.
        Clear();
        requestFree = true;
        whiteboardOpen = false;
        desktopServerStarts = true;
        desktopBlock.clear();
        ownSetting = tagVideoSetting();
    }
    void Clear()
    {
        // Both lists are emptied under one lock, so no noted call or packet can land between the
        // two steps.
        std::lock_guard<std::mutex> guard(m_lock);
        lines.clear();
        sent.clear();
    }
    // The sent packets' text forms, "cmd|from|to|attributes".
    std::vector<std::string> SentLines()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::string> out;
        // The text is built now from the kept packets, not when they were sent.
        for (const CCmdPacket& p : sent)
            out.push_back(p.GetString());
        return out;
    }
    std::size_t SentCount()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return sent.size();
    }

    void SendCmdPacket(CCmdPacket& packet) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stores a copy, since the caller keeps its own packet. No line is added, so the order of
        // a packet relative to noted calls is not recorded.
        sent.push_back(packet);
    }
    void WriteLog(const std::wstring& text) override { Note("WriteLog " + WCS2UTF8(text)); }
    std::string GetNATIPText() override { return natip; }
    std::uint8_t GetProxyType() override { return 0; }
    // Leaves the arguments as the caller set them.
    void GetProxyInfo(std::string&, std::uint16_t&, std::string&, std::string&) override {}
    std::uint8_t GetDataMTType() override { return 2; }
    // This and the three lookups after it return -1 and do not write to their reference arguments,
    // so a caller must not read an address from them.
    int GetMCUAddress(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    int GetNextMCUAddress(std::uint32_t, std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override
    {
        return -1;
    }
    int GetMCUAddress2(std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override { return -1; }
    int GetNextMCUAddress2(std::uint32_t, std::uint32_t&, std::uint32_t&, std::uint32_t&, std::uint16_t&) override
    {
        return -1;
    }

    void ShowNotice(const std::wstring& text) override { Note("ShowNotice " + WCS2UTF8(text)); }
    void ShowSetFailure(std::uint16_t errcode) override { Note("ShowSetFailure " + std::to_string(errcode)); }
    // Makes a predictable name from the uid, so 12 becomes "u12" and can be matched inside other
    // noted texts.
    std::wstring GetMemberName(std::uint32_t uid) override { return L"u" + std::to_wstring(uid); }
    void ShowVodozadTitle() override { Note("ShowVodozadTitle"); }
    void ShowAnnouncement(const std::wstring& text, std::uint32_t color, bool send) override
    {
        // The last word appears only when send is true: text "hi" with color 255 gives
        // "ShowAnnouncement hi 255 send", or "ShowAnnouncement hi 255" without it.
        Note("ShowAnnouncement " + WCS2UTF8(text) + " " + std::to_string(color) + (send ? " send" : ""));
    }
    bool IsRequestFree() override { return requestFree; }
    void ShowRequest(int kind, std::uint32_t, std::uint32_t uid, const std::wstring&) override
    {
        // Keeps the kind and the last uid; the number between them and the text are dropped.
        Note("ShowRequest " + std::to_string(kind) + " " + std::to_string(uid));
    }
    void SortMembers() override { Note("SortMembers"); }
    void SetChatMembers(const std::list<std::uint32_t>& uids) override
    {
        // Uids follow in list order, so 3 and 5 give "SetChatMembers 3 5", and an empty list gives
        // the bare name.
        std::string line = "SetChatMembers";
        for (std::uint32_t uid : uids)
            line += " " + std::to_string(uid);
        Note(line);
    }
    void SetMemberAudioCount(std::uint32_t uid, std::uint8_t n) override { Note(Two("SetMemberAudioCount", uid, n)); }
    void SetMemberVideoCount(std::uint32_t uid, std::uint8_t n) override { Note(Two("SetMemberVideoCount", uid, n)); }
    void OpenMemberMedia(std::uint32_t uid) override { Note("OpenMemberMedia " + std::to_string(uid)); }
    void SetMemberAudioAddress(std::uint32_t uid, std::uint32_t ch, std::uint32_t ip0, std::uint32_t, std::uint32_t,
                               std::uint16_t port) override
    {
        // Only the first address is shown, as a plain decimal number: uid 5, channel 1, ip0 10 and
        // port 6000 give "SetMemberAudioAddress 5 1 10:6000".
        Note(Two("SetMemberAudioAddress", uid, ch) + " " + std::to_string(ip0) + ":" + std::to_string(port));
    }
    void SetMemberVideoAddress(std::uint32_t uid, std::uint32_t ch, std::uint32_t ip0, std::uint32_t, std::uint32_t,
                               std::uint16_t port) override
    {
        Note(Two("SetMemberVideoAddress", uid, ch) + " " + std::to_string(ip0) + ":" + std::to_string(port));
    }
    void CloseMemberAV(std::uint32_t uid, std::uint32_t ch) override { Note(Two("CloseMemberAV", uid, ch)); }
    void CloseMemberAVs(std::uint32_t uid) override { Note("CloseMemberAVs " + std::to_string(uid)); }
    void ReceiveMemberAudioVideo(std::uint32_t uid, bool, bool) override
    {
        // The two flags are left out here and in the audio and video variants below, so a test
        // can't tell on from off by these lines.
        Note("ReceiveMemberAudioVideo " + std::to_string(uid));
    }
    void ReceiveMemberAudio(std::uint32_t uid, bool, bool) override
    {
        Note("ReceiveMemberAudio " + std::to_string(uid));
    }
    void ReceiveMemberVideo(std::uint32_t uid, bool, bool) override
    {
        Note("ReceiveMemberVideo " + std::to_string(uid));
    }
    void SetLocalAudioSending(bool on) override { Note(std::string("SetLocalAudioSending ") + (on ? "1" : "0")); }
    void SetLocalVideoSending(bool on) override { Note(std::string("SetLocalVideoSending ") + (on ? "1" : "0")); }
    void SendLiveTo(std::uint32_t uid) override { Note("SendLiveTo " + std::to_string(uid)); }
    void OnOwnChairChanged(bool on) override { Note(std::string("OnOwnChairChanged ") + (on ? "1" : "0")); }
    void OnWhiteboardControl(bool on) override { Note(std::string("OnWhiteboardControl ") + (on ? "1" : "0")); }
    void OnCoBrowseControl(bool on) override { Note(std::string("OnCoBrowseControl ") + (on ? "1" : "0")); }
    void LockWhiteboard(bool on) override { Note(std::string("LockWhiteboard ") + (on ? "1" : "0")); }
    void LockCoBrowse(bool on) override { Note(std::string("LockCoBrowse ") + (on ? "1" : "0")); }
    void SetTMType(std::uint8_t tmtype) override { Note("SetTMType " + std::to_string(tmtype)); }
    void SetTabIndex(std::uint32_t wnd, std::uint8_t tab) override { Note(Two("SetTabIndex", wnd, tab)); }
    void OpenChatPane() override { Note("OpenChatPane"); }
    void OnChatPacket(CCmdPacket&, std::uint32_t from) override { Note("OnChatPacket " + std::to_string(from)); }
    void OpenCoBrowse() override { Note("OpenCoBrowse"); }
    void CloseCoBrowse() override { Note("CloseCoBrowse"); }
    void OnCoBrowsePacket(CCmdPacket&) override { Note("OnCoBrowsePacket"); }
    bool IsWhiteboardOpen() override { return whiteboardOpen; }
    void OpenWhiteboard() override
    {
        // Updates the answer too, so a later IsWhiteboardOpen() agrees with what the engine just
        // did.
        whiteboardOpen = true;
        Note("OpenWhiteboard");
    }
    void CloseWhiteboard() override
    {
        // Runs the same way when the board is already closed, so a repeated close shows up as a
        // second line.
        whiteboardOpen = false;
        Note("CloseWhiteboard");
    }
    void OnWhiteboardData(const char*, std::uint32_t length) override
    {
        Note("OnWhiteboardData " + std::to_string(length));
    }
    bool StartDesktopServer() override
    {
        // Noted before the answer is given, so a start that is refused still leaves its line.
        Note("StartDesktopServer");
        return desktopServerStarts;
    }
    void StopDesktopServer() override { Note("StopDesktopServer"); }
    // Returned by value, so the engine may change its block without touching the test's field. It
    // is empty unless a test fills it.
    std::vector<char> GetDesktopConnectBlock() override { return desktopBlock; }
    void OnDesktopClientData(const char*, std::uint32_t length) override
    {
        Note("OnDesktopClientData " + std::to_string(length));
    }
    void OnDesktopClosed() override { Note("OnDesktopClosed"); }
    tagVideoSetting ReadVideoSetting() override { return ownSetting; }
    void StoreVideoSetting(const tagVideoSetting& s) override
    {
        // The values are joined without separators: codec 1, size 2, frame rate 15, quality 3,
        // deinterlace on and denoising off give "StoreVideoSetting 1215310". ownSetting stays as
        // it was, so a later ReadVideoSetting() still returns the test's value.
        Note("StoreVideoSetting " + std::to_string(s.videocodec) + std::to_string(s.videosize) +
             std::to_string(s.videoframerate) + std::to_string(s.videoquality) + (s.deinterlace ? "1" : "0") +
             (s.denoising ? "1" : "0"));
    }
    void ShowMemberVideoSetting(std::uint32_t uid, const tagVideoSetting& s) override
    {
        // Of the whole setting only the size is noted.
        Note(Two("ShowMemberVideoSetting", uid, s.videosize));
    }
    void OnUserData(std::uint32_t from, CCmdPacket& p) override
    {
        // Notes the sender and the packet's subcmd attribute; other attributes are not shown.
        Note("OnUserData " + std::to_string(from) + " " + p.GetAttrib("subcmd"));
    }

    std::vector<std::string> Lines()
    {
        // The guard lives until the returned copy is made, so the caller gets a consistent list it
        // can walk without the lock.
        std::lock_guard<std::mutex> guard(m_lock);
        return lines;
    }

private:
    void Note(const std::string& line)
    {
        // Takes the lock itself, so a method that calls Note() must not already hold it, or it
        // would lock the mutex twice.
        std::lock_guard<std::mutex> guard(m_lock);
        lines.push_back(line);
    }
    // Takes 32-bit values so that 8-bit counts and tabs widen and print as numbers: uid 5 and
    // count 2 give "SetMemberAudioCount 5 2".
    static std::string Two(const char* what, std::uint32_t a, std::uint32_t b)
    {
        return std::string(what) + " " + std::to_string(a) + " " + std::to_string(b);
    }
    // Covers lines and sent, not the answer fields.
    std::mutex m_lock;
};
