// Blocking HTTP requests over WinINet: downloads, multipart posts and file
// uploads for the ranking server and the crash report.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbJsonUtil.h"
#include "port/wininet.h"

#include <string>
#include <vector>

namespace Orb::IO {

class HttpRequest {
public:
    // Opens the internet handle with 2000 ms time-outs.
    explicit HttpRequest(const char* agent);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // The body in a new block from new[] (free with delete[]); true only when
    // at least one byte came.
    bool Get(u8** data, u32* size, const char* url);
    // A multipart POST (or a GET with `body` as its parameters). A posted
    // body must have a zero byte behind its `bodySize` bytes: it is sent
    // too. True when the server answered 200 with a whole body of at most
    // 64 MiB.
    bool Post(const std::string& url, bool get, const char* body, u32 bodySize, const std::string& boundary,
              std::string* response);
    // Sends one file (several are zipped first), after an info text when one
    // is given. False when the file cannot be read or its POST fails.
    bool Upload(const char* url, const std::vector<std::string>& paths, std::string info);
    // Get, then writes the body to the temporary or the user folder under the
    // address's last part. The block stays with the caller.
    bool Download(const char* url, u8** data, u32* size, bool toTemp);
    // Downloaded programs are never started here: there is no way to verify
    // them, so this reports and fails.
    bool DownloadPatch(const char* url, const char* parameters, bool toTemp);
    // Opens an http or https address in the browser.
    static bool Execute(const char* file, const char* parameters);
    bool GetJson(Json::value* out, const char* url);

    // Largest body accepted.
    static constexpr u32 kMaxBodySize = 64u * 1024 * 1024;

private:
    enum class Body { Whole, Failed, TooLarge };
    // False, after its warnings, for a status other than 200 or none at all.
    static bool CheckStatus(HINTERNET request);
    // Reads the body into the staging area of kMaxBodySize bytes.
    static Body ReadBody(HINTERNET request, const char* url, u8* staging, u32* total);

    HINTERNET mhInternet;
    std::string mAgent;
};

} // namespace Orb::IO
