#include "LoopbackServer.h"

#include "TestSupport.h"

#include <cerrno>
#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lvtest {

LoopbackServer::LoopbackServer(const std::string& certificate, const std::string& key)
    : mCapture(MakeTempFolder())
{
    int input[2];
    int output[2];
    if (pipe(input) != 0 || pipe(output) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, input[1]);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<std::string> args = {"python3", LOOPBACK_SERVER_SCRIPT, mCapture};
    if (!certificate.empty()) {
        args.push_back(certificate);
        args.push_back(key);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&mPid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    mInput = input[1];
    if (spawned != 0) {
        mPid = -1;
        close(output[0]);
        return;
    }
    // The first line is the port.
    std::string line;
    pollfd ready {output[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&ready, 1, 10000) > 0) {
        char buffer[64];
        const ssize_t count = read(output[0], buffer, sizeof(buffer));
        if (count <= 0) {
            break;
        }
        line.append(buffer, static_cast<std::size_t>(count));
    }
    close(output[0]);
    mPort = std::atoi(line.c_str());
}

LoopbackServer::~LoopbackServer()
{
    if (mInput >= 0) {
        close(mInput); // the server ends when its input closes
    }
    if (mPid > 0) {
        for (int tries = 0; tries < 200; ++tries) {
            if (waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                break;
            }
            usleep(10000);
        }
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
    }
    RemoveTree(mCapture);
}

std::string LoopbackServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<std::string> LoopbackServer::Requests() const
{
    std::vector<std::string> requests;
    for (int number = 1;; ++number) {
        const std::string path = mCapture + "/" + std::to_string(number) + ".req";
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) {
            break;
        }
        requests.push_back(ReadFile(path));
    }
    return requests;
}

void LoopbackServer::Serve(const std::string& path, const std::string& body) const
{
    std::string file = mCapture + "/serve" + path;
    if (!file.empty() && file.back() == '/') {
        file += "index";
    }
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteFile(file, body);
}

} // namespace lvtest
