/*
 * Turns what the host and the member do into calls on the view and the notify interface. An
 * outgoing line is checked, packed by WriteChatMessage, sent and then echoed into the list; an
 * incoming packet is unpacked by ReadChatMessage, shown and followed by a flash. Both interfaces
 * are held by reference, so they must outlive this object.
 */
#include "chat/ChatLogic.h"

#include "base/TextConv.h"

CChatLogic::CChatLogic(IDlgChatNotify& notify, IChatView& view, const tagVodozadBaseItem& vodozad)
    : m_notify(notify), m_view(view), m_vodozad(vodozad)
{
}

void CChatLogic::Welcome()
{
    AddMessage(L"欢迎参加" + PA2W(m_vodozad.vodozadname) + L"会议\n会议主题：" + PA2W(m_vodozad.vodozadtitle),
               kSystemCaption);
}

void CChatLogic::AddMessage(const std::wstring& text, const std::wstring& caption)
{
    m_view.AppendNotice(caption, text);
}

void CChatLogic::SetMembers(std::list<std::uint32_t>& uids)
{
    std::vector<std::pair<std::wstring, std::uint32_t>> entries{{kEveryone, 0}};
    // The caller's list is emptied as it is read. Entry 0 stands for everyone with id 0, so
    // members 1001 and 1002 land at indexes 1 and 2.
    while (!uids.empty()) {
        const std::uint32_t uid = uids.front();
        entries.emplace_back(m_notify.GetMemberName(uid), uid);
        uids.pop_front();
    }
    m_view.SetRecipients(entries);
}

bool CChatLogic::OnSend(const std::wstring& text, const CChatFormat& format, std::uint32_t toUid)
{
    if (text.empty())
        return false;
    // The server holds the same rule; asking here spares the member a line
    // that would go nowhere.
    if (toUid != 0 && !m_notify.IsFreeChatMode()) {
        AddMessage(kNoPrivateChat, kSystemCaption);
        return false;
    }
    CCmdPacket packet;
    WriteChatMessage(text, format, packet);
    m_notify.SendChatPacket(toUid, packet);
    m_view.AppendSent(toUid == 0 ? std::wstring(kEveryone) : m_notify.GetMemberName(toUid), text, format);
    return true;
}

void CChatLogic::OnChatPacket(const CCmdPacket& packet, std::uint32_t fromUid)
{
    const CChatMessage m = ReadChatMessage(packet);
    m_view.AppendReceived(NameOf(fromUid), m.time, m.text, m.format);
    m_view.Flash();
}

std::wstring CChatLogic::NameOf(std::uint32_t uid)
{
    std::wstring name = m_notify.GetMemberName(uid);
    return name.empty() ? std::to_wstring(uid) : name;
}

std::pair<int, int> CChatLogic::PickerOrigin(int left, int top, int bottom, int deskRight, int deskBottom)
{
    // The picker is 260 x 184 at most; it opens below the button unless the
    // screen ends first.
    constexpr int kWidth = 260, kHeight = 184, kAbove = 156;
    // With a right edge of 1920, a button at 1700 would end at 1960, so x becomes 1920 - 260 =
    // 1660.
    const int x = left + kWidth < deskRight ? left : deskRight - kWidth;
    const int y = bottom + kHeight < deskBottom ? bottom : top - kAbove;
    return {x, y};
}
