#include "Debug/OrbLogger.h"
#include "IO/OrbHttpRequest.h"
#include "LoopbackServer.h"
#include "TestSupport.h"
#include "port/shell.h"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr u32 k64MiB = 64u * 1024 * 1024;

// What the server sends for /body/<n>.
std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// The body of a captured request.
std::string BodyOf(const std::string& request)
{
    const std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

class HttpRequestTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        lvtest::UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        ASSERT_TRUE(mServer.IsRunning());
    }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    lvtest::LoopbackServer mServer;
};

TEST_F(HttpRequestTest, StatusAndSizeTable)
{
    struct Case {
        std::string path;
        bool getResult;
        bool postResult;
        std::size_t bodySize; // of a successful Post
        const char* logged;
    };
    const Case cases[] = {
        {"/body/5", true, true, 5, "HttpStatus OK : HTTP_STATUS_OK"},
        {"/empty", false, true, 0, "HttpStatus OK : HTTP_STATUS_OK"},
        {"/delay/300/200", true, true, 4, "HttpStatus OK : HTTP_STATUS_OK"},
        {"/status/404", false, false, 0, "HttpStatus Error : (404)[Not Found]"},
        {"/status/500", false, false, 0, "HttpStatus Error : (500)[Internal Server Error]"},
        {"/status/401", false, false, 0, "HttpStatus Error : HTTP ACCESS DENIED"},
        {"/status/407", false, false, 0, "HttpStatus Error : HTTP PROXY AUTHORIZATION REQUIRED"},
        {"/redirect/body/5", true, false, 0, "HttpStatus Error : (302)[Found]"},
        {"/body/" + std::to_string(k64MiB), true, true, k64MiB, "HttpStatus OK : HTTP_STATUS_OK"},
        {"/body/" + std::to_string(k64MiB + 1), false, false, 0, "ダウンロードサイズオーバー ["},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = mServer.Url(c.path);
        Orb::IO::HttpRequest http("");
        u8* data = reinterpret_cast<u8*>(&http); // must stay untouched on failure
        u8* const untouched = data;
        u32 size = 0;
        EXPECT_EQ(http.Get(&data, &size, url.c_str()), c.getResult);
        if (c.getResult) {
            EXPECT_NE(data, untouched);
            const std::string expected = c.path.rfind("/body/", 0) == 0 || c.path.rfind("/redirect/", 0) == 0
                                             ? Pattern(size)
                                             : std::string("late");
            ASSERT_EQ(std::string(reinterpret_cast<char*>(data), size), expected);
            delete[] data;
        } else {
            EXPECT_EQ(data, untouched);
            EXPECT_EQ(size, 0u);
        }
        std::string response = "old";
        EXPECT_EQ(http.Post(url, false, "x", 1, "b", &response), c.postResult);
        EXPECT_EQ(response.size(), c.bodySize);
        EXPECT_TRUE(Logged(c.logged));
    }
    // A failed status is followed by the failure ending; a size-over is not a failure of the transfer.
    EXPECT_TRUE(Logged("HttpStatus Error : (404)[Not Found]\n"));
    EXPECT_NE(Log().find("HttpRequest Error"), std::string::npos);
    EXPECT_TRUE(Logged("ダウンロードサイズオーバー [" + mServer.Url("/body/67108865") + "] size 65"));
}

TEST_F(HttpRequestTest, ServersThatNeverAnswerFailWithinTheirTimeOuts)
{
    Orb::IO::HttpRequest http("");
    u8* data = nullptr;
    u32 size = 0;
    EXPECT_FALSE(http.Get(&data, &size, mServer.Url("/hang").c_str()));
    EXPECT_TRUE(Logged("URLオープンエラー [" + mServer.Url("/hang") + "]"));
    std::string response;
    EXPECT_FALSE(http.Post(mServer.Url("/hang"), false, "x", 1, "b", &response));
    EXPECT_TRUE(Logged("HTTP要求送信に失敗"));
    EXPECT_FALSE(http.Get(&data, &size, mServer.Url("/stall").c_str()));
    EXPECT_FALSE(http.Post(mServer.Url("/stall"), true, nullptr, 0, "", &response));
    EXPECT_TRUE(Logged("LastError : (0x0000006e)Connection timed out"));
    EXPECT_EQ(data, nullptr);
}

TEST_F(HttpRequestTest, PostRefusesBadAddressesWithoutConnecting)
{
    Orb::IO::HttpRequest http("");
    std::string response = "old";
    EXPECT_FALSE(http.Post("", false, "x", 1, "b", &response));
    EXPECT_TRUE(response.empty());
    EXPECT_TRUE(Logged("URLが不正"));
    EXPECT_FALSE(http.Post("http:///lumivex/ranking/", false, "x", 1, "b", &response));
    EXPECT_TRUE(Logged("URL解析に失敗"));
    EXPECT_FALSE(http.Post("ftp://127.0.0.1:" + std::to_string(mServer.Port()) + "/", false, "x", 1, "b", &response));
    EXPECT_TRUE(Logged("HTTPでもHTTPSでもない"));
    EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(HttpRequestTest, PostAsGetSendsItsParametersOnThePath)
{
    Orb::IO::HttpRequest http("");
    std::string response;
    const char parameters[] = "mode=Normal&page=2";
    ASSERT_TRUE(http.Post(mServer.Url("/text"), true, parameters, sizeof(parameters) - 1, "", &response));
    EXPECT_EQ(response, "mode=Normal&page=2");
    const std::vector<std::string> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /text?mode=Normal&page=2 HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(requests[0].find("Content-Type"), std::string::npos);
    EXPECT_TRUE(BodyOf(requests[0]).empty());
}

class UploadTest : public HttpRequestTest {
protected:
    void SetUp() override
    {
        HttpRequestTest::SetUp();
        mPrevious = std::filesystem::current_path();
        mFolder = lvtest::MakeTempFolder();
        std::filesystem::current_path(mFolder);
    }
    void TearDown() override
    {
        std::filesystem::current_path(mPrevious);
        lvtest::RemoveTree(mFolder);
        HttpRequestTest::TearDown();
    }

    std::filesystem::path mPrevious;
    std::string mFolder;
};

TEST_F(UploadTest, SendsTheInfoThenTheFileInTheExactLayout)
{
    // "rep0001.rep" has a digest byte below 0x10, written as one digit.
    const std::string boundary = "591611b7f7933a544b89c717eb04e9d";
    const std::string replay("RPL\0\x01\x02\n\r\n", 9);
    ASSERT_TRUE(lvtest::WriteFile("rep0001.rep", replay));
    Orb::IO::HttpRequest http("");
    EXPECT_TRUE(http.Upload(mServer.Url("/status/200").c_str(), {"rep0001.rep"}, "落ちました\nmemo"));

    const std::vector<std::string> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const std::string& request : requests) {
        EXPECT_NE(request.find("\r\nContent-Type: multipart/form-data; boundary=" + boundary + "\r\n"),
                  std::string::npos);
        EXPECT_EQ(request.rfind("POST /status/200 HTTP/1.1\r\n", 0), 0u);
    }
    EXPECT_EQ(BodyOf(requests[0]), "--" + boundary + "\n"
                                   "Content-Disposition: form-data;name=\"upfile\";filename=\"rep0001.rep.info\"\n"
                                   "Content-Type: text/plain\n"
                                   "\n"
                                   "落ちました\nmemo"
                                   "\n--" + boundary + "--" + std::string(1, '\0'));
    EXPECT_EQ(BodyOf(requests[1]), "--" + boundary + "\n"
                                   "Content-Disposition: form-data;name=\"upfile\";filename=\"rep0001.rep\"\n"
                                   "Content-Type: application/octet-stream\n"
                                   "\n" + replay +
                                   "\n--" + boundary + "--" + std::string(1, '\0'));
}

TEST_F(UploadTest, SeveralFilesGoAsOneArchiveNamedAfterTheFirst)
{
    ASSERT_TRUE(lvtest::WriteFile("crash.dmp", "dump"));
    ASSERT_TRUE(lvtest::WriteFile("crash.log", "log"));
    const std::string first = mFolder + "/crash.dmp";
    Orb::IO::HttpRequest http("");
    EXPECT_TRUE(http.Upload(mServer.Url("/status/200").c_str(), {first, mFolder + "/crash.log"}, ""));
    const std::vector<std::string> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u); // no info text, no info request
    const std::string body = BodyOf(requests[0]);
    EXPECT_NE(body.find("filename=\"crash.dmp.zip\"\n"), std::string::npos);
    const std::string archive = lvtest::ReadFile(first + ".zip");
    ASSERT_FALSE(archive.empty());
    EXPECT_NE(body.find(archive), std::string::npos);
    // Both sources stay.
    EXPECT_EQ(lvtest::ReadFile("crash.dmp"), "dump");
    unzFile zip = unzOpen64((first + ".zip").c_str());
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(unzLocateFile(zip, "crash.dmp", 1), UNZ_OK);
    EXPECT_EQ(unzLocateFile(zip, "crash.log", 1), UNZ_OK);
    unzClose(zip);
}

TEST_F(UploadTest, ReportsFilesItCannotReadAndPostsThatFail)
{
    Orb::IO::HttpRequest http("");
    EXPECT_FALSE(http.Upload(mServer.Url("/status/200").c_str(), {"missing.rep"}, ""));
    EXPECT_TRUE(Logged("ファイルが読み込めませんでした。missing.rep"));
    EXPECT_TRUE(mServer.Requests().empty());

    ASSERT_TRUE(lvtest::WriteFile("rep0001.rep", "r"));
    EXPECT_FALSE(http.Upload(mServer.Url("/status/500").c_str(), {"rep0001.rep"}, "info"));
    EXPECT_TRUE(Logged("アップロード失敗[rep0001.rep.info]"));
    EXPECT_TRUE(Logged("アップロード失敗[rep0001.rep]"));
}

TEST_F(HttpRequestTest, DownloadWritesOnlyPlainFileNames)
{
    Orb::IO::HttpRequest http("");
    u8* data = nullptr;
    u32 size = 0;
    ASSERT_TRUE(http.Download(mServer.Url("/body/5?version=208").c_str(), &data, &size, false));
    delete[] data;
    EXPECT_EQ(lvtest::ReadFile(DataHome() + "/5"), Pattern(5));
    EXPECT_TRUE(Logged("ダウンロード完了[" + DataHome() + "//5] size 0.0 kb"));

    // The temporary folder is made once per process; keep it inside ours.
    const std::string scratch = lvtest::MakeTempFolder();
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", scratch.c_str(), 1);
    char temporary[1024];
    ASSERT_GT(GetTempPathA(sizeof(temporary), temporary), 0u);
    EXPECT_EQ(std::string(temporary).rfind(scratch + "/lumivex-", 0), 0u);
    data = nullptr;
    ASSERT_TRUE(http.Download(mServer.Url("/body/7").c_str(), &data, &size, true));
    delete[] data;
    EXPECT_EQ(lvtest::ReadFile(std::string(temporary) + "7"), Pattern(7));
    lvtest::RemoveTree(scratch);

    data = nullptr;
    EXPECT_FALSE(http.Download(mServer.Url("/body/5?to=/..").c_str(), &data, &size, false));
    delete[] data; // the body stays with the caller
    EXPECT_FALSE(http.Download(mServer.Url("/status/404").c_str(), &data, &size, false));
}

TEST_F(HttpRequestTest, DownloadedProgramsAreNeverRunAndOnlyWebAddressesOpen)
{
    Orb::IO::HttpRequest http("");
    EXPECT_FALSE(http.DownloadPatch(mServer.Url("/body/100").c_str(), "", true));
    EXPECT_TRUE(mServer.Requests().empty());

    static std::vector<std::string> opened;
    OS_SetShellOpenHook([](const char* address) {
        opened.push_back(address);
        return true;
    });
    EXPECT_TRUE(Orb::IO::HttpRequest::Execute("https://example.com/support", nullptr));
    EXPECT_FALSE(Orb::IO::HttpRequest::Execute("/usr/bin/xterm", nullptr));
    EXPECT_FALSE(Orb::IO::HttpRequest::Execute("file:///etc/passwd", nullptr));
    EXPECT_FALSE(Orb::IO::HttpRequest::Execute("https://example.com/a; rm -rf ~", nullptr));
    OS_SetShellOpenHook(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/support"});
    EXPECT_TRUE(Logged("ダウンロードファイル実行エラー [/usr/bin/xterm]"));
}

TEST_F(HttpRequestTest, GetJsonParsesTheBody)
{
    Orb::IO::HttpRequest http("");
    Orb::Json::value value;
    ASSERT_TRUE(http.GetJson(&value, mServer.Url("/text?%7B%22version%22%3A208%7D").c_str()));
    EXPECT_EQ(value.get("version").get<double>(), 208.0);
    EXPECT_FALSE(http.GetJson(&value, mServer.Url("/text?%7Bbroken").c_str()));
    EXPECT_TRUE(Logged("アップデート情報取得失敗 syntax error at line 1 near: "));
    EXPECT_FALSE(http.GetJson(&value, mServer.Url("/empty").c_str()));
    // A reply from outside never ends the game, whatever it holds.
    std::string deep;
    for (int i = 0; i < 100000; ++i) {
        deep += R"({"a":)";
    }
    for (const std::string& hostile : {std::string(R"({"UpdateInfo": [{"Version": 1e999}]})"), deep,
                                       std::string(R"({"UpdateInfo": [{"Title": ")") + "\xff\xfe" + "\"}]}"}) {
        mServer.Serve("/update.json", hostile);
        EXPECT_FALSE(http.GetJson(&value, mServer.Url("/update.json").c_str()));
        EXPECT_TRUE(value.is<picojson::null>());
    }
    EXPECT_TRUE(Logged("アップデート情報取得失敗 a number is out of range"));
    EXPECT_TRUE(Logged("アップデート情報取得失敗 nested deeper than 100"));
    EXPECT_TRUE(Logged("アップデート情報取得失敗 not UTF-8 at byte 27"));
}

} // namespace
