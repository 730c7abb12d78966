/*
 * The constructor opens the listening socket and then starts one thread, which takes connections
 * one after another, with one reply each. The test's thread and the server thread share the added
 * pages under m_mutex, and the counters and stop flag as atomics. The main path, its page and the
 * port are set before the thread starts and do not change, so they are read without a lock.
 */
#pragma once
// A loopback web server for the web panes' display tests: it answers GET of
// its path with the page and counts those requests, serves the pages added
// with AddPage, and answers any other path with 404. It counts every request
// too, for the tests in which nothing may reach it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <wx/string.h>

namespace kvtest {

class LoopbackWeb {
public:
    explicit LoopbackWeb(std::string path = "/page",
                         std::string page = "<html><body style='background:#cde'><h1>loopback page</h1></body></html>")
        : m_path(std::move(path)), m_page(std::move(page))
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port in the address is still 0, so the system picks a free one; getsockname then
        // reads back which.
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        listen(m_fd, 8);
        // Started after listen, so that accept has a listening socket from its first call.
        m_thread = std::thread([this] { Serve(); });
    }
    ~LoopbackWeb()
    {
        m_stop = true;
        // Wakes the thread blocked in accept, which then fails and ends Serve. The join must
        // follow, because destroying a thread that is still joinable terminates the program.
        shutdown(m_fd, SHUT_RDWR);
        close(m_fd);
        m_thread.join();
    }
    LoopbackWeb(const LoopbackWeb&) = delete;
    LoopbackWeb& operator=(const LoopbackWeb&) = delete;

    std::wstring Url(const std::string& path) const
    {
        return wxString::Format("http://127.0.0.1:%d%s", m_port, path).ToStdWstring();
    }
    std::wstring PageUrl() const { return Url(m_path); }
    int Port() const { return m_port; }
    // path: "/name.html"; served as given to every later request.
    void AddPage(const std::string& path, std::string page)
    {
        // The server thread may be searching the map at this moment. Adding a path again replaces
        // its page.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_more[path] = std::move(page);
    }
    int PageRequests() const { return m_pages.load(); }
    int Requests() const { return m_all.load(); }

private:
    void Serve()
    {
        while (!m_stop) {
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            std::string request;
            char buf[2048];
            // Reads up to the blank line that ends the headers, which may arrive in several
            // pieces. A connection that closes earlier leaves the loop too and still counts in
            // m_all.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            ++m_all;
            std::string body = m_page;
            std::string status = "200 OK";
            // The space after the path makes the match exact: with "/page", neither "/page2" nor
            // "/page?x=1" counts as a page request.
            if (request.rfind("GET " + m_path + " ", 0) == 0) {
                ++m_pages;
            } else if (!Extra(request, body)) {
                status = "404 Not Found";
                body = "none";
            }
            const std::string reply =
                "HTTP/1.1 " + status +
                "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n" + body;
            // MSG_NOSIGNAL turns a client that has already gone into an error return instead of a
            // SIGPIPE that would end the test program.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            close(c);
        }
    }

    bool Extra(const std::string& request, std::string& body)
    {
        if (request.rfind("GET ", 0) != 0)
            return false;
        const std::size_t end = request.find(' ', 4);
        std::lock_guard<std::mutex> lock(m_mutex);
        // Skips the 4 characters of "GET " and stops at the next space: in "GET /a.html HTTP/1.1"
        // end is 11, so 7 characters are taken, "/a.html".
        const auto it = m_more.find(request.substr(4, end == std::string::npos ? std::string::npos : end - 4));
        if (it == m_more.end())
            return false;
        body = it->second;
        return true;
    }

    std::string m_path;
    std::string m_page;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_more;
    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_pages{0};
    std::atomic<int> m_all{0};
    std::thread m_thread;
};

}  // namespace kvtest
