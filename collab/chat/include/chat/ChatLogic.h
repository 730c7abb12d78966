#pragma once
// What the vodozad chat window decides, without a window: the welcome
// notice, who a line goes to and whether it may go, the addressee list, and
// how a received line shows. The window shows what it is told through
// IChatView and hands over what the member does.
//
// Threads: user-interface thread (the host's), as the window.
#include <cstdint>
#include <ctime>
#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include "chat/ChatMessage.h"
#include "interfaces/IDlgChat.h"

class IChatView {
public:
    virtual void AppendNotice(const std::wstring& caption, const std::wstring& text) = 0;
    virtual void AppendReceived(const std::wstring& name, std::uint32_t time, const std::wstring& text,
                                const CChatFormat& format) = 0;
    virtual void AppendSent(const std::wstring& name, const std::wstring& text, const CChatFormat& format) = 0;
    // Replaces the addressees (name, user id) and selects the first.
    virtual void SetRecipients(const std::vector<std::pair<std::wstring, std::uint32_t>>& entries) = 0;
    // Asks the layout cell to draw attention to the window.
    virtual void Flash() = 0;

protected:
    ~IChatView() = default;
};

class CChatLogic {
public:
    static constexpr const wchar_t* kEveryone = L"所有人";
    static constexpr const wchar_t* kSystemCaption = L"系统提示";
    static constexpr const wchar_t* kNoPrivateChat = L"会议没进入自由讨论模式，不支持私聊";
    // The input takes at most this many characters.
    static constexpr int kInputLimit = 450;

    CChatLogic(IDlgChatNotify& notify, IChatView& view, const tagVodozadBaseItem& vodozad);

    // The welcome notice with the room's name and subject.
    void Welcome();
    void AddMessage(const std::wstring& text, const std::wstring& caption);
    void SetMembers(std::list<std::uint32_t>& uids);
    // The member sends text (already taken out of the input) in format to
    // toUid (0 everyone); true when it went to the host.
    bool OnSend(const std::wstring& text, const CChatFormat& format, std::uint32_t toUid);
    void OnChatPacket(const CCmdPacket& packet, std::uint32_t fromUid);

    // Where the emoticon picker opens below a button whose screen rectangle
    // is given, kept on a desktop whose right and bottom edges are given.
    static std::pair<int, int> PickerOrigin(int left, int top, int bottom, int deskRight, int deskBottom);

private:
    // A member the host has no name for shows under the id in decimal.
    std::wstring NameOf(std::uint32_t uid);

    IDlgChatNotify& m_notify;
    IChatView& m_view;
    tagVodozadBaseItem m_vodozad;
};
