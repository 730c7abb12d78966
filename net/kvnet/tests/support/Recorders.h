#pragma once
// Notify implementations that record what KVNet delivers, for the scenario
// tests. Every call arrives on an endpoint's thread; the test thread reads the
// records under the same lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/testing/WaitUntil.h"
#include "kvnet/KVNet.h"

namespace kvnet_test {

// A validation record as the recorders keep it: "<type>:<data>".
inline std::string ValidationText(std::uint32_t type, const void* data, int len)
{
    return std::to_string(type) + ":" + std::string(static_cast<const char*>(data), static_cast<std::size_t>(len));
}

// The frames a client or a session delivers, in order.
class CFrameRecorder {
public:
    // Called on the endpoint's thread for each frame; its result is the
    // answer.
    std::function<bool(const std::string&)> onFrame;

    std::vector<std::string> Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    std::size_t FrameCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames.size();
    }

    std::mutex mutex;
    std::vector<std::string> frames;

protected:
    bool RecordFrame(const char* data, int len)
    {
        std::string frame(data, static_cast<std::size_t>(len));
        {
            std::lock_guard<std::mutex> lock(mutex);
            frames.push_back(frame);
        }
        return onFrame ? onFrame(frame) : true;
    }
};

class CClientRecorder : public ITcpClientNotify, public CFrameRecorder {
public:
    // Sent raw from OnTcpClientNotifyConnected, as users do.
    std::string validationToSend;
    bool acceptValidation = true;

    // The client as CreateTcpClient returned it; callbacks may come first and
    // wait for it.
    std::atomic<ITcpClient*> client{nullptr};

    void OnTcpClientNotifyConnected() override
    {
        ++connected;
        if (!validationToSend.empty()) {
            WaitUntil([this] { return client.load() != nullptr; }, 2000);
            client.load()->SendData(validationToSend.data(), static_cast<int>(validationToSend.size()), true);
        }
    }
    bool OnTcpClientNotifyValidate(std::uint32_t type, const void* data, int len) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        validations.push_back(ValidationText(type, data, len));
        return acceptValidation;
    }
    bool OnTcpClientNotifyReceivedFrame(const char* data, int len) override { return RecordFrame(data, len); }

    std::vector<std::string> Validations()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return validations;
    }

    std::atomic<int> connected{0};
    std::vector<std::string> validations;
};

class CSessionRecorder : public ITcpSessionNotify, public CFrameRecorder {
public:
    bool OnTcpSessionNotifyReceivedFrame(const char* data, int len) override { return RecordFrame(data, len); }
};

// Accepts validation records of one type, answers with a record of its own
// and, when takeOver is set, takes the session out of the server's table and
// gives its frames to sessionNotify.
class CServerRecorder : public ITcpServerNotify {
public:
    std::uint32_t acceptedType = 7;
    std::string answer;  // sent raw; empty: none
    bool takeOver = true;
    ITcpSessionNotify* sessionNotify = nullptr;
    std::atomic<ITcpServer*> server{nullptr};

    bool OnTcpSessionNotifyValidate(ITcpSession* session, std::uint32_t type, const void* data, int len) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            validations.push_back(ValidationText(type, data, len));
        }
        if (type != acceptedType)
            return false;
        if (takeOver) {
            WaitUntil([this] { return server.load() != nullptr; }, 2000);
            removed = server.load()->RemoveSession(session);
        }
        if (sessionNotify)
            session->SetNotify(sessionNotify);
        if (!answer.empty())
            session->SendData(answer.data(), static_cast<int>(answer.size()), true);
        std::lock_guard<std::mutex> lock(mutex);
        sessions.push_back(session);
        return true;
    }

    std::vector<std::string> Validations()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return validations;
    }
    std::size_t SessionCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return sessions.size();
    }
    ITcpSession* Session(std::size_t i)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return i < sessions.size() ? sessions[i] : nullptr;
    }

    std::atomic<bool> removed{false};
    std::mutex mutex;
    std::vector<std::string> validations;
    std::vector<ITcpSession*> sessions;
};

}  // namespace kvnet_test
