#pragma once
// The whiteboard commands of mediapeer: a board the peer owns (it takes part
// as participant 1 and, as the window does, asks for every object announced
// to it), blocks fed as that participant, session clients of each kind, and
// the objects the store holds.
//
//   board own <id>                      -> board owned <id>
//   board block <hex>                   -> board fed <length>
//   board join udp <set A> <set B> <direct 0|1>
//   board join tcp <set A> <set B> [<proxy>]
//   board join p2p|p2ptcp <peer uid>    -> board client made | error ...
//   board objects                       -> board objects <count> <digest>
//                                          <locked 0|1> (a digest of every
//                                          stored id and payload, in order)
//   board poll                          -> board poll <clients disconnected>
//   board release                       -> board released
//   events: board-connected <ip>
//
// Threads: commands on the program's thread; the store's deliveries and the
// clients' notifications on network threads.
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

class IWBSessionClient;
class CPeerBoard;

class CPeerBoards {
public:
    using Printer = std::function<void(const std::string&)>;
    explicit CPeerBoards(Printer print);
    ~CPeerBoards();

    // "board ..." with its first word read; false for another word.
    bool Command(const std::string& word, std::istringstream& in);
    void ReleaseAll();

private:
    class CNotify;
    void Join(std::istringstream& in);
    void Objects();

    Printer m_print;
    std::unique_ptr<CNotify> m_notify;
    std::unique_ptr<CPeerBoard> m_board;
    std::vector<IWBSessionClient*> m_clients;
};
