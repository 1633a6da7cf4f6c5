// The WinINet stand-in on its own: address splitting, the exact request it
// sends, and how it fails. The engine's client is tested over it elsewhere.
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "port/os.h"
#include "port/wininet.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

struct Parts {
    bool ok;
    INTERNET_SCHEME scheme;
    std::string host;
    int port;
    std::string path;
};

Parts Crack(const char* url, bool splitExtra = false, std::string* extra = nullptr)
{
    char scheme[64] = {};
    char host[64] = {};
    char path[256] = {};
    char extraInfo[256] = {};
    URL_COMPONENTSA parts {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    if (splitExtra) {
        parts.lpszExtraInfo = extraInfo;
        parts.dwExtraInfoLength = sizeof(extraInfo);
    }
    const bool ok = InternetCrackUrlA(url, 0, 0, &parts) != FALSE;
    if (extra) {
        *extra = extraInfo;
    }
    return {ok, parts.nScheme, host, parts.nPort, path};
}

TEST(WinInetTest, CrackUrlSplitsAddresses)
{
    struct Case {
        const char* url;
        bool ok;
        INTERNET_SCHEME scheme;
        const char* host;
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://example.com/lumivex/ranking/upload.php", true, INTERNET_SCHEME_HTTP, "example.com", 80,
         "/lumivex/ranking/upload.php"},
        {"HTTPS://Example.com:8443/a?b=1#c", true, INTERNET_SCHEME_HTTPS, "Example.com", 8443, "/a?b=1#c"},
        {"https://host", true, INTERNET_SCHEME_HTTPS, "host", 443, ""},
        {"http://user:secret@host:81/x", true, INTERNET_SCHEME_HTTP, "host", 81, "/x"},
        {"http://[::1]:8080/v6", true, INTERNET_SCHEME_HTTP, "[::1]", 8080, "/v6"},
        {"ftp://files.example.com/pub", true, INTERNET_SCHEME_UNKNOWN, "files.example.com", 0, "/pub"},
        {"example.com/no-scheme", false, INTERNET_SCHEME_UNKNOWN, "", 0, ""},
        {"http:///lumivex/ranking/", false, INTERNET_SCHEME_UNKNOWN, "", 0, ""},
        {"http://host:99999/", false, INTERNET_SCHEME_UNKNOWN, "", 0, ""},
        {"http://host:8o/", false, INTERNET_SCHEME_UNKNOWN, "", 0, ""},
        {"http://host/a b", false, INTERNET_SCHEME_UNKNOWN, "", 0, ""},
    };
    for (const Case& c : cases) {
        const Parts parts = Crack(c.url);
        EXPECT_EQ(parts.ok, c.ok) << c.url;
        if (c.ok && parts.ok) {
            EXPECT_EQ(parts.scheme, c.scheme) << c.url;
            EXPECT_EQ(parts.host, c.host) << c.url;
            EXPECT_EQ(parts.port, c.port) << c.url;
            EXPECT_EQ(parts.path, c.path) << c.url;
        }
    }
    std::string extra;
    const Parts split = Crack("http://h/p?q=1", true, &extra);
    EXPECT_EQ(split.path, "/p");
    EXPECT_EQ(extra, "?q=1");

    char tiny[4];
    URL_COMPONENTSA parts {};
    parts.lpszHostName = tiny;
    parts.dwHostNameLength = sizeof(tiny);
    EXPECT_FALSE(InternetCrackUrlA("http://longhost/", 0, 0, &parts));
    EXPECT_EQ(parts.dwHostNameLength, 9u); // room needed, terminator included
}

class WinInetServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mServer.IsRunning());
        mSession = InternetOpenA("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(mSession, nullptr);
        for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                                   INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                                   INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
            DWORD timeout = 2000;
            ASSERT_TRUE(InternetSetOptionA(mSession, option, &timeout, sizeof(timeout)));
        }
    }
    void TearDown() override
    {
        if (mSession) {
            EXPECT_TRUE(InternetCloseHandle(mSession));
        }
    }

    HINTERNET Open(const char* verb, const char* object, DWORD flags, int port = 0)
    {
        mConnection = InternetConnectA(mSession, "127.0.0.1", static_cast<INTERNET_PORT>(port ? port : mServer.Port()),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        return mConnection ? HttpOpenRequestA(mConnection, verb, object, nullptr, object, nullptr, flags, 0) : nullptr;
    }
    void Close(HINTERNET request)
    {
        EXPECT_TRUE(InternetCloseHandle(request));
        EXPECT_TRUE(InternetCloseHandle(mConnection));
    }
    static DWORD Status(HINTERNET request)
    {
        DWORD code = 0;
        DWORD size = sizeof(code);
        EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr));
        return code;
    }
    static std::string ReadAll(HINTERNET request)
    {
        std::string body;
        char piece[4096];
        DWORD count = 0;
        while (InternetReadFile(request, piece, sizeof(piece), &count) && count > 0) {
            body.append(piece, count);
        }
        return body;
    }

    lvtest::LoopbackServer mServer;
    HINTERNET mSession = nullptr;
    HINTERNET mConnection = nullptr;
};

TEST_F(WinInetServerTest, PostSendsExactlyTheGivenHeadersAndBody)
{
    HINTERNET request = Open("POST", "/status/200?x=1", INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE);
    ASSERT_NE(request, nullptr);
    const char headers[] = "Content-Type: multipart/form-data; boundary=abc\n";
    char body[] = "a\nb"; // sent with its terminator
    ASSERT_TRUE(HttpSendRequestA(request, headers, static_cast<DWORD>(std::strlen(headers)), body, sizeof(body)));
    EXPECT_EQ(Status(request), 200u);
    char text[64];
    DWORD size = sizeof(text);
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr));
    EXPECT_STREQ(text, "OK");
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(ReadAll(request), "status 200");
    Close(request);

    const std::vector<std::string> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string port = std::to_string(mServer.Port());
    EXPECT_EQ(requests[0], "POST /status/200?x=1 HTTP/1.1\r\n"
                           "Host: 127.0.0.1:" + port + "\r\n"
                           "Referer: /status/200?x=1\r\n"
                           "Content-Type: multipart/form-data; boundary=abc\r\n"
                           "Content-Length: 4\r\n"
                           "\r\n" + std::string("a\nb\0", 4));
}

TEST_F(WinInetServerTest, StatusTextNeedsRoomForItsTerminator)
{
    HINTERNET request = Open("GET", "/status/404", 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(Status(request), 404u);
    char text[9];
    DWORD size = sizeof(text);
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr));
    EXPECT_EQ(size, 10u);
    size = 10;
    char roomy[10];
    EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, roomy, &size, nullptr));
    EXPECT_STREQ(roomy, "Not Found");
    Close(request);
}

TEST_F(WinInetServerTest, ServersThatGoQuietTimeOut)
{
    HINTERNET request = Open("GET", "/hang", 0);
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ETIMEDOUT));
    Close(request);

    request = Open("GET", "/stall", 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    char piece[4096];
    DWORD count = 0;
    ASSERT_TRUE(InternetReadFile(request, piece, sizeof(piece), &count));
    EXPECT_EQ(std::string(piece, count), "0123456789");
    EXPECT_FALSE(InternetReadFile(request, piece, sizeof(piece), &count));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ETIMEDOUT));
    Close(request);
}

TEST_F(WinInetServerTest, NobodyListeningFailsTheSend)
{
    // A port that was free a moment ago.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    socklen_t length = sizeof(address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);

    HINTERNET request = Open("GET", "/", 0, ntohs(address.sin_port));
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ECONNREFUSED));
    Close(request);
}

TEST_F(WinInetServerTest, RedirectsAreFollowedUnlessRefused)
{
    HINTERNET followed = InternetOpenUrlA(mSession, mServer.Url("/redirect/body/5").c_str(), nullptr, 0,
                                          INTERNET_FLAG_RELOAD, 0);
    ASSERT_NE(followed, nullptr);
    EXPECT_EQ(Status(followed), 200u);
    EXPECT_EQ(ReadAll(followed), std::string("\0\1\2\3\4", 5));
    EXPECT_TRUE(InternetCloseHandle(followed));

    HINTERNET request = Open("GET", "/redirect/body/5", INTERNET_FLAG_NO_AUTO_REDIRECT);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(Status(request), 302u);
    Close(request);

    EXPECT_EQ(InternetOpenUrlA(mSession, "ftp://127.0.0.1/", nullptr, 0, 0, 0), nullptr);
}

TEST(WinInetTlsTest, UntrustedCertificatesAreRefused)
{
    const std::string folder = lvtest::MakeTempFolder();
    const std::string cert = folder + "/cert.pem";
    const std::string key = folder + "/key.pem";
    const int made = lvtest::RunProgram("/usr/bin/openssl",
                                        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                         "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key,
                                         "-out", cert},
                                        {});
    if (made != 0) {
        lvtest::RemoveTree(folder);
        GTEST_SKIP() << "openssl could not make a test certificate";
    }
    {
        lvtest::LoopbackServer server(cert, key);
        ASSERT_TRUE(server.IsRunning());
        HINTERNET session = InternetOpenA("", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/status/200";
        EXPECT_EQ(InternetOpenUrlA(session, url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD, 0), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(EPROTO));
        EXPECT_TRUE(server.Requests().empty());
        InternetCloseHandle(session);
    }
    lvtest::RemoveTree(folder);
}

} // namespace
