#pragma once
// The virtual printer's queue on a CUPS scheduler (the one given, else the
// one CUPS_SERVER names):
// its print quality is the queue's default "Resolution" ("100dpi" for
// quality 100), read and written through IPP as "lpadmin -o
// Resolution-default=" does, and documents are submitted to it. Tests of the
// whiteboard replace it through IPrintQueue. Any thread.
#include <string>

namespace kvprint {

// CUPS names hold no blanks: the queue's name and the description users see.
inline constexpr char kQueueName[] = "qov_virtual_printer";
inline constexpr char kQueueDescription[] = "qov virtual printer";

class IPrintQueue {
public:
    virtual ~IPrintQueue() = default;
    // False when the scheduler does not know the queue or cannot be asked.
    virtual bool Exists() = 0;
    // The quality in dots per inch, 0 when it cannot be read or is unset.
    virtual int GetQuality() = 0;
    // False when the change failed or did not take.
    virtual bool SetQuality(int quality) = 0;
};

class CCupsPrintQueue : public IPrintQueue {
public:
    // server: a scheduler's address (a socket's path) or "" for CUPS's own
    // choice.
    explicit CCupsPrintQueue(std::string name = kQueueName, std::string server = {})
        : m_name(std::move(name)), m_server(std::move(server))
    {
    }
    bool Exists() override;
    int GetQuality() override;
    bool SetQuality(int quality) override;
    // Submits a file as one job titled title; the job id, or 0 on failure
    // (with the scheduler's reason in error).
    int Submit(const std::string& path, const std::string& title, std::string& error);

private:
    // CUPS keeps its server per thread: set on the thread of each request.
    void UseServer() const;

    std::string m_name;
    std::string m_server;
};

// "100dpi", "100x100dpi", "100" -> 100; anything else 0.
int ParseResolution(const std::string& text);

}  // namespace kvprint
