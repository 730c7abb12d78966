#pragma once
// What the input pane's send does with a message, without a window: a line
// without pictures goes to the peer as a chat line (to each extra receiver
// first, then the peer, when the receivers are shown), is stored in the
// local message store in the ANSI code page and stamps the contact's time;
// a message with pictures goes to the peer alone as a rich message blob
// and is not stored. An empty message does nothing.
//
// User-interface thread (the window's).
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/IDlgMsg.h"

struct tagOutgoingMessage {
    std::wstring text;  // emoticon codes and "/:<bo>" per picture
    std::wstring face;
    int size = 0;
    int colour = 0;
    int flags = 0;
    // The pictures in text order, each its chat picture's text; those that
    // could not be encoded are left out.
    std::vector<std::string> pictures;
    // Pictures the input held, encodable or not: a message with any is a
    // rich message.
    std::size_t pictureCount = 0;
};

class CMsgSendPath {
public:
    enum class Sent { Nothing, Chat, ChatToReceivers, Rich };
    // The echo's name of a line to several receivers.
    static constexpr const wchar_t* kAllReceivers = L"所有接收者";

    CMsgSendPath(IDlgMsgNotify& notify, std::uint32_t selfId, std::uint32_t peerId)
        : m_notify(notify), m_self(selfId), m_peer(peerId)
    {
    }

    // receivers: the ids of the receiver tree in its order while the extra
    // receivers are shown, else null. sendRich takes the blob to the peer.
    Sent Send(const tagOutgoingMessage& message, const std::vector<std::uint32_t>* receivers,
              const std::function<void(std::vector<std::uint8_t>)>& sendRich, std::time_t now);

private:
    IDlgMsgNotify& m_notify;
    std::uint32_t m_self;
    std::uint32_t m_peer;
};
