/*
 * Turns one outgoing message into its wire form and passes it on. The picture count picks the
 * branch: the rich one ends in the caller's callback, the plain one in calls to the notify
 * interface that send the line, store it and stamp the contact.
 */
#include "MsgSendPath.h"

#include "ChatLine.h"
#include "RichMessageBlob.h"
#include "base/TextConv.h"

CMsgSendPath::Sent CMsgSendPath::Send(const tagOutgoingMessage& message, const std::vector<std::uint32_t>* receivers,
                                      const std::function<void(std::vector<std::uint8_t>)>& sendRich, std::time_t now)
{
    // The count decides here, not the list: an empty text with one picture that could not be
    // encoded still goes out as a rich message.
    if (message.text.empty() && message.pictureCount == 0)
        return Sent::Nothing;
    if (message.pictureCount > 0) {
        tagRichMessage rich;
        rich.face = WCS2UTF8(message.face);
        rich.size = static_cast<std::uint32_t>(message.size);
        rich.colour = static_cast<std::uint32_t>(message.colour);
        rich.flags = static_cast<std::uint32_t>(message.flags);
        rich.text = WCS2UTF8(message.text);
        rich.pictures = message.pictures;
        if (sendRich)
            sendRich(WriteRichMessage(rich));
        return Sent::Rich;
    }
    tagChatLine line;
    line.face = message.face;
    line.size = static_cast<std::uint32_t>(message.size);
    line.colour = static_cast<std::uint32_t>(message.colour);
    line.flags = static_cast<std::uint32_t>(message.flags);
    line.text = message.text;
    CCmdPacket packet;
    WriteChatLine(line, packet);
    const std::string time = ChatTimeText(now);
    const std::string text = PW2A(message.text);
    const std::string face = PW2A(message.face);
    Sent sent = Sent::Chat;
    // A list that is present but empty still takes this branch. Receivers 7 and 9 with peer 5 are
    // served in the order 7, 9, 5, and the same ids go to the store in one call.
    if (receivers) {
        std::list<std::uint32_t> ids(receivers->begin(), receivers->end());
        ids.push_back(m_peer);
        for (std::uint32_t id : ids) {
            // Each send has a packet of its own: the host completes it.
            CCmdPacket copy = packet;
            m_notify.SendChatMessage(id, copy);
        }
        m_notify.SaveMessages(m_self, ids, time, text, face, message.size, message.colour, message.flags);
        sent = Sent::ChatToReceivers;
    } else {
        m_notify.SendChatMessage(m_peer, packet);
        m_notify.SaveMessage(m_self, m_peer, time, text, face, message.size, message.colour, message.flags);
    }
    m_notify.UpdateContactTime(m_peer);
    return sent;
}
