/*
 * Carries out HTTP transfers through WinINet: it fetches data into memory, posts forms, uploads
 * files and stores downloads on disk. Get and Post each open a request, pass it through
 * CheckStatus and collect the answer with ReadBody in a Staging area of kMaxBodySize bytes.
 * Download and GetJson build on Get, and Upload builds on Post. The session handle opened by the
 * constructor is shared by the transfers and closed by the destructor. Calls block until the
 * transfer ends, and failures are logged and returned as false.
 */
#include "IO/OrbHttpRequest.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFile.h"
#include "IO/OrbZipWriter.h"
#include "Utility/OrbMD5.h"
#include "port/file.h"
#include "port/os.h"
#include "port/shell.h"

#include <cstring>

namespace Orb::IO {

namespace {

// In milliseconds, and applied to each phase on its own, so a slow transfer may take far longer
// than 2 seconds in all.
constexpr DWORD kTimeout = 2000;
constexpr DWORD kPieceSize = 4096;
// Room for each of the scheme, host and path of an address, the closing zero included; a longer
// part makes Post refuse the address.
constexpr DWORD kUrlPartSize = 4096;
constexpr DWORD kStatusTextSize = 4097;

// The staging area, committed for one transfer.
class Staging {
public:
    // The full size is committed at once, whatever the answer's length. On failure Get() returns
    // null, which callers must test before reading a body.
    Staging()
        : mpBytes(static_cast<u8*>(
              VirtualAlloc(nullptr, HttpRequest::kMaxBodySize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)))
    {
    }
    ~Staging()
    {
        if (mpBytes) {
            VirtualFree(mpBytes, HttpRequest::kMaxBodySize, MEM_RELEASE);
        }
    }
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;
    u8* Get() const { return mpBytes; }

private:
    u8* mpBytes;
};

// The digest bytes as "%x" each: 16 to 32 characters.
std::string Boundary(const std::string& path)
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const u8*>(path.data()), static_cast<u32>(path.size()));
    u8 digest[16];
    MD5Final(&context, digest);
    std::string boundary;
    for (const u8 byte : digest) {
        boundary += FormatString("%x", byte);
    }
    return boundary;
}

// Splits at forward slashes only: "a/b/c.dds" gives "c.dds", "a/" gives an empty string, and a
// path with backslashes alone comes back whole.
std::string AfterLastSlash(const std::string& text)
{
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// The empty line at the end closes the part's headers, so the contents have to follow directly.
// The file name is inserted as it stands, without escaping.
std::string PartHead(const std::string& boundary, const std::string& fileName, const char* contentType)
{
    return "--" + boundary + "\nContent-Disposition: form-data;name=\"upfile\";filename=\"" + fileName +
           "\"\nContent-Type: " + contentType + "\n\n";
}

} // namespace

// A null agent becomes an empty string. The agent also names the folder that Download uses under
// the application data. When the session cannot be opened mhInternet stays null, and Get, Download
// and GetJson return false from then on.
HttpRequest::HttpRequest(const char* agent) : mhInternet(nullptr), mAgent(agent ? agent : "")
{
    mhInternet = InternetOpenA(mAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!mhInternet) {
        Logger::Error("WININET初期化エラー[%s]", std::to_string(GetLastError()).c_str());
        return;
    }
    // Set on the session, from which the handles opened later inherit the values.
    for (const DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                               INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT,
                               INTERNET_OPTION_DATA_RECEIVE_TIMEOUT}) {
        DWORD timeout = kTimeout;
        InternetSetOptionA(mhInternet, option, &timeout, sizeof(timeout));
    }
}

HttpRequest::~HttpRequest()
{
    if (mhInternet) {
        InternetCloseHandle(mhInternet);
    }
}

// Only 200 counts as success; 204 or a redirect that arrives here as 302 is a failure. The caller
// keeps ownership of the request handle.
bool HttpRequest::CheckStatus(HINTERNET request)
{
    DWORD status = 0;
    DWORD length = sizeof(status);
    // HTTP_QUERY_FLAG_NUMBER makes WinINet deliver the code as a DWORD instead of text, so it can
    // be compared directly.
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr)) {
        Logger::Warning("HTTP要求に対応するステータスコードの取得に失敗");
        return false;
    }
    if (status == 200) {
        Logger::Log("HttpStatus OK : HTTP_STATUS_OK");
        return true;
    }
    if (status == 401) {
        Logger::Warning("HttpStatus Error : HTTP ACCESS DENIED");
    } else if (status == 407) {
        Logger::Warning("HttpStatus Error : HTTP PROXY AUTHORIZATION REQUIRED");
    } else {
        char text[kStatusTextSize];
        DWORD textLength = sizeof(text);
        if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_TEXT, text, &textLength, nullptr)) {
            Logger::Warning("HttpStatus Error : (%d) HTTP要求に対応するステータス文字列の取得に失敗したけどとりあえずエラー",
                            static_cast<int>(status));
        } else {
            Logger::Warning("HttpStatus Error : (%d)[%s]", static_cast<int>(status), text);
        }
    }
    return false;
}

// Appends pieces of up to 4096 bytes to the staging area until a successful read of 0 bytes marks
// the end. `staging` must have room for kMaxBodySize bytes.
HttpRequest::Body HttpRequest::ReadBody(HINTERNET request, const char* url, u8* staging, u32* total)
{
    *total = 0;
    u8 piece[kPieceSize];
    for (;;) {
        DWORD count = 0;
        if (!InternetReadFile(request, piece, sizeof(piece), &count)) {
            // *total may already be above 0 here, so callers must go by the returned Body and not
            // by the count.
            return Body::Failed;
        }
        if (count == 0) {
            return Body::Whole;
        }
        // Tested before the copy, so nothing is written past the staging area: with 100 bytes of
        // room left, a piece of 101 is refused. The sum is made in 64 bits so that it cannot wrap.
        if (static_cast<u64>(*total) + count > kMaxBodySize) {
            // A warning, not an error: what a server sends must never end the game.
            Logger::Warning("ダウンロードサイズオーバー [%s] size %.1f kb", url, *total / 1024.0);
            *total = 0;
            return Body::TooLarge;
        }
        std::memcpy(staging + *total, piece, count);
        *total += count;
    }
}

// On success the caller owns the block and frees it with delete[]. On failure *data and *size are
// left as they were.
bool HttpRequest::Get(u8** data, u32* size, const char* url)
{
    if (!mhInternet || !data || !size || !url) {
        return false;
    }
    HINTERNET request = InternetOpenUrlA(mhInternet, url, nullptr, 0, INTERNET_FLAG_RELOAD, 0);
    if (!request) {
        Logger::Warning("URLオープンエラー [%s]", url);
        return false;
    }
    bool received = false;
    // Starts as true so that a refused status is reported below. An oversized body has had its own
    // warning from ReadBody, and an empty one is no transfer error; both return false without the
    // second report.
    bool failed = true;
    if (CheckStatus(request)) {
        Staging staging;
        u32 total = 0;
        const Body body = staging.Get() ? ReadBody(request, url, staging.Get(), &total) : Body::Failed;
        failed = body == Body::Failed;
        if (body == Body::Whole && total > 0) {
            // The staging area lives only inside this block, so the bytes move to one of their
            // exact length, with no zero behind them.
            u8* block = new u8[total];
            std::memcpy(block, staging.Get(), total);
            *data = block;
            *size = total;
            received = true;
        }
    }
    InternetCloseHandle(request);
    if (failed) {
        DebugHelp::PrintLastError();
        Logger::Warning("HttpRequest Error");
    }
    return received;
}

// With `get` set, the body becomes the query of the address and the boundary is unused. Otherwise
// `body` must be readable for bodySize + 1 bytes, because the zero behind it is sent too. An empty
// answer counts as success here, unlike in Get.
bool HttpRequest::Post(const std::string& url, bool get, const char* body, u32 bodySize,
                       const std::string& boundary, std::string* response)
{
    if (response) {
        response->clear();
    }
    // Addresses come from settings: a bad one is reported, never fatal.
    if (url.empty()) {
        Logger::Warning("URLが不正");
        return false;
    }
    char scheme[kUrlPartSize];
    char host[kUrlPartSize];
    char path[kUrlPartSize];
    URL_COMPONENTSA parts {};
    parts.dwStructSize = sizeof(parts);
    parts.lpszScheme = scheme;
    parts.dwSchemeLength = sizeof(scheme);
    parts.lpszHostName = host;
    parts.dwHostNameLength = sizeof(host);
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = sizeof(path);
    // Copies the three parts into the buffers given above and fills in the port, which is the
    // scheme's default when the address names none.
    if (!InternetCrackUrlA(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
        Logger::Warning("URL解析に失敗");
        return false;
    }
    // The answer neither comes from the cache nor goes into it. Redirects are not followed, so one
    // reaches CheckStatus as a code other than 200 and fails the call.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT;
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) {
        flags |= INTERNET_FLAG_SECURE;
    } else if (parts.nScheme != INTERNET_SCHEME_HTTP) {
        Logger::Warning("HTTPでもHTTPSでもない");
        return false;
    }
    const char* method = get ? "GET" : "POST";
    std::string object = path;
    std::string header;
    if (get) {
        if (bodySize > 0 && body) {
            // A path "/list" with the body "a=1" becomes "/list?a=1". Nothing is escaped here, so
            // the caller supplies text that is fit for a query.
            object += "?" + std::string(body, bodySize);
        }
    } else {
        header = FormatString("Content-Type: multipart/form-data; boundary=%s\n", boundary.c_str());
    }

    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    bool ok = false;
    bool tooLarge = false;
    connection = InternetConnectA(mhInternet, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!connection) {
        Logger::Warning("HTTP接続に失敗");
    } else if (!(request = HttpOpenRequestA(connection, method, object.c_str(), nullptr, path, nullptr, flags, 0))) {
        Logger::Warning("HTTP接続を開くに失敗");
    } else {
        bool sent = false;
        if (get) {
            sent = HttpSendRequestA(request, nullptr, 0, nullptr, 0);
        } else {
            // The zero byte behind the body goes along.
            sent = HttpSendRequestA(request, header.c_str(), static_cast<DWORD>(header.size()),
                                    const_cast<char*>(body), body ? bodySize + 1 : 0);
        }
        if (!sent) {
            Logger::Warning("HTTP要求送信に失敗");
        } else if (CheckStatus(request)) {
            Staging staging;
            u32 total = 0;
            const Body read = staging.Get() ? ReadBody(request, url.c_str(), staging.Get(), &total) : Body::Failed;
            ok = read == Body::Whole;
            tooLarge = read == Body::TooLarge;
            if (ok && response) {
                // Assigned with its length, so zero bytes within the answer are kept.
                response->assign(reinterpret_cast<const char*>(staging.Get()), total);
            }
        }
    }
    // Closed in the reverse order of opening. Either handle is null when its step was not reached
    // or failed.
    if (request) {
        InternetCloseHandle(request);
    }
    if (connection) {
        InternetCloseHandle(connection);
    }
    // ReadBody has already reported an oversized answer, and no system error belongs to it.
    if (!ok && !tooLarge) {
        DebugHelp::PrintLastError();
        Logger::Warning("HttpRequest Error");
    }
    return ok;
}

// A single file is sent as it is; several are packed first. The result speaks only for the file
// itself, not for the info text sent ahead of it.
bool HttpRequest::Upload(const char* url, const std::vector<std::string>& paths, std::string info)
{
    if (paths.empty()) {
        Logger::Warning("ファイルが読み込めませんでした。%s", "");
        return false;
    }
    std::string sendPath = paths[0];
    if (paths.size() > 1) {
        // The archive is named after the first file and lies beside it: "log/a.txt" and
        // "log/b.txt" go out as "log/a.txt.zip". It is not deleted afterwards.
        sendPath += ".zip";
        ZipWriter zip;
        if (zip.Open(sendPath.c_str(), nullptr, false)) {
            for (const std::string& path : paths) {
                zip.AddFile(path.c_str(), "", false);
            }
        }
        // Closed before the archive is opened again below, since it has to be complete when its
        // size is measured.
        zip.Close();
    }
    const std::string boundary = Boundary(sendPath);
    const std::string fileName = AfterLastSlash(sendPath);
    const std::string target = url ? url : "";
    std::string response;
    // The info text travels in a request of its own, under the file's name with ".info" added. A
    // failure is logged, and the file is still sent.
    if (!info.empty()) {
        const std::string body =
            PartHead(boundary, fileName + ".info", "text/plain") + info + "\n--" + boundary + "--";
        if (!Post(target, false, body.c_str(), static_cast<u32>(body.size()), boundary, &response)) {
            Logger::Log("アップロード失敗[%s.info]", sendPath.c_str());
        }
    }

    HANDLE file = CreateFileA(sendPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    DWORD sizeHigh = 0;
    const DWORD fileSize = file == INVALID_HANDLE_VALUE ? 0 : GetFileSize(file, &sizeHigh);
    const std::string head = PartHead(boundary, fileName, "application/octet-stream");
    const std::string tail = "\n--" + boundary + "--";
    // Added up in 64 bits so that the limit below sees the true size. A total below 0xFFFFFFFF
    // leaves room for the extra zero byte: 0xFFFFFFFE + 1 still fits in 32 bits, while 0xFFFFFFFF
    // + 1 would wrap to 0.
    const u64 bodySize = static_cast<u64>(head.size()) + fileSize + tail.size();
    u8* contents = nullptr;
    if (file != INVALID_HANDLE_VALUE && fileSize != INVALID_FILE_SIZE && sizeHigh == 0 && bodySize < 0xFFFFFFFFu) {
        contents = static_cast<u8*>(Memory::Allocater::Malloc(fileSize + 1, Memory::AREA_TYPE_SYS));
        // The file may have grown since it was measured: no more than the
        // block holds is read.
        if (contents && !File::ReadHandle(contents, fileSize, file)) {
            Memory::Allocater::Free(contents, Memory::AREA_TYPE_SYS);
            contents = nullptr;
        }
        file = INVALID_HANDLE_VALUE; // ReadHandle closed it
    }
    if (!contents) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
        DebugHelp::PrintLastError();
        Logger::Warning("ファイルが読み込めませんでした。%s", sendPath.c_str());
        return false;
    }
    const u32 length = static_cast<u32>(bodySize);
    u8* body = static_cast<u8*>(Memory::Allocater::Malloc(length + 1, Memory::AREA_TYPE_SYS));
    bool sent = false;
    if (body) {
        // Laid out as head, contents, tail and a zero byte. With 150, 1000 and 30 bytes, length is
        // 1180, the zero stands at index 1180 and Post sends 1181 bytes.
        std::memcpy(body, head.data(), head.size());
        std::memcpy(body + head.size(), contents, fileSize);
        std::memcpy(body + head.size() + fileSize, tail.data(), tail.size());
        body[length] = 0;
        sent = Post(target, false, reinterpret_cast<const char*>(body), length, boundary, &response);
    }
    if (!sent) {
        Logger::Log("アップロード失敗[%s]", sendPath.c_str());
    }
    Memory::Allocater::Free(body, Memory::AREA_TYPE_SYS);
    Memory::Allocater::Free(contents, Memory::AREA_TYPE_SYS);
    return sent;
}

// Once Get has succeeded, the block in *data belongs to the caller, even when this returns false
// for a bad name or a failed write.
bool HttpRequest::Download(const char* url, u8** data, u32* size, bool toTemp)
{
    // Get also turns away a null url, so the address can be used as text from here on.
    if (!mhInternet || !Get(data, size, url)) {
        return false;
    }
    // The name comes from the server's address: one plain file name only.
    std::string name = AfterLastSlash(url);
    // Cuts off a query or fragment: "a.zip?v=2" becomes "a.zip". Without either, the search gives
    // npos and the whole name stays.
    name = name.substr(0, name.find_first_of("?#"));
    // "." and ".." name folders, and a backslash separates folders on Windows though
    // AfterLastSlash does not split at it, so such a name could lead outside the chosen folder.
    if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
        Logger::Warning("ダウンロードファイル名が不正 [%s]", url);
        return false;
    }
    std::string folder;
    if (toTemp) {
        char temporary[MAX_PATH];
        const DWORD length = GetTempPathA(sizeof(temporary), temporary);
        // For a buffer that is too small GetTempPathA returns the size it needs, hence the upper
        // limit. The path it gives ends in a backslash, so the name can follow directly. If it
        // fails, folder stays empty and the file goes to the current directory.
        if (length > 0 && length < sizeof(temporary)) {
            folder = temporary;
        }
    } else {
        char appData[MAX_PATH];
        if (SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
            folder = std::string(appData) + "/" + mAgent + "/";
            SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
        } else {
            Logger::Warning("ユーザーフォルダ取得失敗");
        }
    }
    const std::string path = folder + name;
    const bool written = File::Write(path.c_str(), *data, *size);
    if (written) {
        Logger::Log("ダウンロード完了[%s] size %.1f kb", path.c_str(), *size / 1024.0);
    }
    return written;
}

// Fetches and starts nothing: it logs a warning and returns false for every input, so callers must
// be ready to go on without the patch.
bool HttpRequest::DownloadPatch(const char* url, const char* parameters, bool toTemp)
{
    (void)parameters;
    (void)toTemp;
    Logger::Warning("パッチは検証できないため実行しません [%s]", url ? url : "");
    return false;
}

bool HttpRequest::Execute(const char* file, const char* parameters)
{
    // ShellExecuteA reports success by a value above 32. True means that the file was started, not
    // that the program has finished.
    if (ShellExecuteA(nullptr, "open", file, parameters, nullptr, SW_SHOWNORMAL) > 32) {
        return true;
    }
    Logger::Warning("ダウンロードファイル実行エラー [%s]", file ? file : "");
    return false;
}

bool HttpRequest::GetJson(Json::value* out, const char* url)
{
    if (!mhInternet || !out) {
        return false;
    }
    u8* data = nullptr;
    u32 size = 0;
    if (!Get(&data, &size, url)) {
        return false;
    }
    std::string error;
    // The size is passed along because the block from Get has no closing zero. It is never 0,
    // since Get returns false for an empty body.
    const bool parsed = Json::Parse(reinterpret_cast<const char*>(data), size, out, &error);
    // Freed before the result is looked at, so both ways out release the block.
    delete[] data;
    if (!parsed) {
        Logger::Log("アップデート情報取得失敗 %s", error.c_str());
        return false;
    }
    return true;
}

} // namespace Orb::IO
