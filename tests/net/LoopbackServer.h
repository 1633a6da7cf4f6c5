// Starts tests/net/loopback_server.py on 127.0.0.1 with a free port and
// stops it when the object goes away.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace lvtest {

class LoopbackServer {
public:
    // Optional certificate and key make it speak TLS.
    explicit LoopbackServer(const std::string& certificate = std::string(), const std::string& key = std::string());
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool IsRunning() const { return mPort != 0; }
    int Port() const { return mPort; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path) const;
    // The raw bytes of every request received so far, in order.
    std::vector<std::string> Requests() const;
    // From now on a request for `path` gets 200 with `body` (a path ending
    // in "/" is stored as its "index").
    void Serve(const std::string& path, const std::string& body) const;

private:
    std::string mCapture;
    pid_t mPid = -1;
    int mInput = -1;
    int mPort = 0;
};

} // namespace lvtest
