// Sessions, connections and requests over libcurl's multi interface, so a
// request can return at its headers and hand the body out piece by piece.
#include "port/wininet.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Body bytes held for the reader before the transfer is paused.
constexpr std::size_t kHoldLimit = 256 * 1024;

// All values are milliseconds. The connect value is handed to curl as its own limit; the other
// four limit how long a transfer may stay silent, and StallLimit picks which of them applies.
struct Timeouts {
    DWORD connect = 60000;
    DWORD send = 30000;
    DWORD receive = 30000;
    DWORD dataSend = 30000;
    DWORD dataReceive = 30000;
};

enum class Kind { Session, Connection, Request };

// The kind tells Find which derived type a pointer may be cast to, and the virtual destructor lets
// InternetCloseHandle delete any of the three through this base.
struct Handle {
    explicit Handle(Kind handleKind) : kind(handleKind) {}
    virtual ~Handle() = default;
    Kind kind;
};

// InternetSetOptionA changes the time-outs here. Connections and requests copy them when they are
// made, so a later change does not reach handles that are already open.
struct Session : Handle {
    Session() : Handle(Kind::Session) {}
    std::string agent;
    Timeouts timeouts;
};

// Settings are copied from the parent, so closing a parent first is safe.
struct Connection : Handle {
    Connection() : Handle(Kind::Connection) {}
    std::string agent;
    Timeouts timeouts;
    std::string host;
    INTERNET_PORT port = 0;
};

// One transfer with an easy and a multi handle of its own. It advances while a caller is inside
// Start or InternetReadFile, which run Pump. The curl callbacks hold the address of this object,
// so it must not move while the easy handle lives.
struct Request : Handle {
    Request() : Handle(Kind::Request) {}
    ~Request() override
    {
        // The easy handle has to leave the multi handle before either is cleaned up, and the
        // header list goes last because curl uses it without copying. After Fail, started is false
        // and the handle is already removed.
        if (multi && easy && started) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy) {
            curl_easy_cleanup(easy);
        }
        if (multi) {
            curl_multi_cleanup(multi);
        }
        curl_slist_free_all(headers);
    }

    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    Timeouts timeouts;
    bool followRedirects = false;
    bool post = false;
    bool started = false;
    // Set at the blank line that ends the final response's headers, or at the first body bytes.
    // HttpQueryInfoA and InternetReadFile refuse to work before that.
    bool headersDone = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    DWORD failure = 0; // errno code once the transfer failed
    // Set by OnBody when the reader is too far behind, and cleared by InternetReadFile once the
    // held bytes are used up.
    bool paused = false;
    bool sawLocation = false;
    long status = 0;
    std::string statusText;
    std::vector<char> body;
    // Bytes before this offset have been handed out already, so body.size() minus bodyOffset is
    // what the reader can still fetch without waiting.
    std::size_t bodyOffset = 0;
    bool connected = false;
    bool uploadDone = false;
    // Starts at -1 so that the first OnProgress call counts as progress even when nothing has been
    // moved yet.
    curl_off_t progress = -1;
    Clock::time_point startTime;
    Clock::time_point lastProgress;
};

std::mutex s_handlesLock;
// The open handles. A pointer from a caller is looked up here before it is dereferenced, and
// closing a handle takes it out.
std::unordered_set<Handle*> s_handles;

void GlobalInit()
{
    // Both InternetOpenA and NewRequest come through here, perhaps on several threads, and curl's
    // global setup should run once before other curl calls.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HINTERNET Register(Handle* handle)
{
    std::lock_guard<std::mutex> lock(s_handlesLock);
    s_handles.insert(handle);
    return handle;
}

template <class T>
T* Find(HINTERNET internet, Kind kind)
{
    std::lock_guard<std::mutex> lock(s_handlesLock);
    Handle* handle = static_cast<Handle*>(internet);
    // The set is asked before handle->kind is read, so a pointer that is not registered is
    // compared but not dereferenced. A handle of the wrong kind gives the same EBADF.
    if (!internet || s_handles.count(handle) == 0 || handle->kind != kind) {
        errno = EBADF;
        return nullptr;
    }
    return static_cast<T*>(handle);
}

DWORD ErrorOf(CURLcode code)
{
    // Callers take a failure of 0 to mean success, so each branch has to return a nonzero code.
    // Results not listed here end up as ECONNRESET.
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ETIMEDOUT;
    case CURLE_COULDNT_CONNECT:
        return ECONNREFUSED;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return EHOSTUNREACH;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return EPROTO;
    case CURLE_TOO_MANY_REDIRECTS:
        return ELOOP;
    case CURLE_OUT_OF_MEMORY:
        return ENOMEM;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return EINVAL;
    default:
        return ECONNRESET;
    }
}

// Called by curl for one header line at a time, for every response in a redirect chain. It must
// return the full size, since curl aborts the transfer on any other count.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    Request& request = *static_cast<Request*>(user);
    const std::string line(data, size * count);
    request.lastProgress = Clock::now();
    if (line.compare(0, 5, "HTTP/") == 0) {
        // "HTTP/1.1 404 Not Found": a new response (redirects bring several).
        const std::size_t codeStart = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the first space is at 8, so the number is read from 9 and
        // gives 404; the next space is at 12, so the text starts at 13. A line without a second
        // space leaves the text empty.
        request.status = codeStart == std::string::npos ? 0 : std::strtol(line.c_str() + codeStart + 1, nullptr, 10);
        const std::size_t textStart = codeStart == std::string::npos ? std::string::npos : line.find(' ', codeStart + 1);
        request.statusText = textStart == std::string::npos ? std::string() : line.substr(textStart + 1);
        while (!request.statusText.empty() &&
               (request.statusText.back() == '\r' || request.statusText.back() == '\n')) {
            request.statusText.pop_back();
        }
        // A Location seen in an earlier response must not make a later 3xx without one, such as a
        // 304, look like another redirect to follow.
        request.sawLocation = false;
    } else if (line.size() > 9 && strncasecmp(line.c_str(), "location:", 9) == 0) {
        request.sawLocation = true;
    } else if (line == "\r\n" || line == "\n") {
        // A 100 is followed by the real response, and a 302 with Location is followed by the
        // target's when redirects are on, so neither ends the wait in Start. With redirects off,
        // the same 302 is the final answer.
        const bool interim = request.status < 200;
        const bool followed = request.followRedirects && request.status >= 300 && request.status < 400 &&
                              request.sawLocation;
        if (!interim && !followed) {
            request.headersDone = true;
        }
    }
    return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    Request& request = *static_cast<Request*>(user);
    // The check comes before the insert, so the buffer may pass 262144 bytes by one chunk. Nothing
    // is lost by pausing: curl keeps the refused chunk and delivers it again after the transfer is
    // resumed.
    if (request.body.size() - request.bodyOffset >= kHoldLimit) {
        request.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    request.headersDone = true;
    request.lastProgress = Clock::now();
    request.body.insert(request.body.end(), data, data + size * count);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded)
{
    Request& request = *static_cast<Request*>(user);
    // curl calls this regularly even when no data moves, so the stall clock restarts on a changed
    // byte total and not on the call itself.
    if (downloaded + uploaded != request.progress) {
        request.progress = downloaded + uploaded;
        request.lastProgress = Clock::now();
    }
    // A request without a body reports 0 of 0, which counts as done and lets StallLimit move on to
    // the receive limit.
    request.uploadDone = uploaded >= uploadTotal;
    return 0;
}

// The stall limit of the current phase.
DWORD StallLimit(const Request& request)
{
    // The order follows the transfer: once headers are in, the body limit applies, even if the
    // upload was not finished. While uploading, the larger of the two send limits wins, so 30000
    // and 90000 give 90000.
    if (request.headersDone) {
        return request.timeouts.dataReceive;
    }
    if (!request.uploadDone) {
        return std::max(request.timeouts.send, request.timeouts.dataSend);
    }
    return request.timeouts.receive;
}

// Ends a transfer for a reason curl does not know of. Clearing started keeps the destructor from
// removing the easy handle twice, and done keeps HttpSendRequestA from sending the request again.
void Fail(Request& request, DWORD error)
{
    request.done = true;
    request.failure = error;
    if (request.started) {
        curl_multi_remove_handle(request.multi, request.easy);
        request.started = false;
    }
}

// Runs the transfer a little: one perform, or a wait of at most `waitMs`.
void Pump(Request& request, int waitMs)
{
    int running = 0;
    // Runs before the silence is measured, so data that arrived while the caller was away between
    // two reads refreshes lastProgress first. The callbacks run inside this call.
    curl_multi_perform(request.multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(request.multi, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == request.easy) {
            request.done = true;
            request.result = message->data.result;
            if (request.result != CURLE_OK) {
                request.failure = ErrorOf(request.result);
            }
        }
    }
    // A paused transfer is silent because the reader is slow, so it must not reach the stall check
    // below or wait for the network.
    if (request.done || request.paused) {
        return;
    }
    if (!request.connected) {
        // The connect time-out is curl's; the stall clock starts once connected.
        curl_off_t connectTime = 0;
        // The time is in microseconds since the start and stays 0 until connected. With 80000 the
        // stall clock begins 80 ms after startTime, unless a callback has already set a later
        // moment.
        if (curl_easy_getinfo(request.easy, CURLINFO_CONNECT_TIME_T, &connectTime) == CURLE_OK && connectTime > 0) {
            request.connected = true;
            request.lastProgress = std::max(request.lastProgress, request.startTime + std::chrono::microseconds(connectTime));
        }
    }
    if (request.connected) {
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - request.lastProgress);
        if (quiet.count() >= static_cast<long long>(StallLimit(request))) {
            Fail(request, ETIMEDOUT);
            return;
        }
    }
    // Returns early when a socket is ready. The wait is kept short because it also bounds how late
    // a stall is noticed.
    curl_multi_poll(request.multi, nullptr, 0, waitMs, nullptr);
}

Request* NewRequest(const std::string& url, const std::string& agent, const Timeouts& timeouts, bool follow)
{
    GlobalInit();
    Request* request = new Request();
    request->easy = curl_easy_init();
    request->multi = curl_multi_init();
    // Either handle may be null here; the destructor checks each one, so deleting the half-built
    // request frees what was made.
    if (!request->easy || !request->multi) {
        delete request;
        errno = ENOMEM;
        return nullptr;
    }
    request->timeouts = timeouts;
    request->followRedirects = follow;
    CURL* easy = request->easy;
    // curl copies string options such as the URL and the agent, so the caller's strings may go
    // away after this function.
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect));
    // Keeps curl from using signals for its time-outs, which would not suit a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // This must agree with followRedirects: OnHeader waits for a further response when the flag is
    // set, and it comes only if curl follows. More than 10 hops end as ELOOP through ErrorOf.
    if (follow) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
    if (!agent.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, request);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, request);
    // curl calls the progress callback only with this switched off, and the stall check depends on
    // it.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, request);
    // WinINet sends neither of curl's defaults.
    request->headers = curl_slist_append(request->headers, "Expect:");
    request->headers = curl_slist_append(request->headers, "Accept:");
    return request;
}

bool AddHeaders(Request& request, LPCSTR headers, DWORD length)
{
    if (!headers) {
        return true;
    }
    // A length of -1 means the text ends at its null byte; any other length is taken as it is.
    const std::string text(headers, length == static_cast<DWORD>(-1) ? std::strlen(headers) : length);
    std::size_t start = 0;
    // "A: 1\r\nB: 2\r\n" has breaks at 5 and 11: the first pass adds "A: 1" and goes on at 6, the
    // second adds "B: 2" and goes on at 12, the end. Empty lines are skipped.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        // A line without a colon is no header, and a carriage return inside a line could be read
        // as a line break by the server.
        if (line.find(':') == std::string::npos || line.find('\r') != std::string::npos) {
            errno = EINVAL;
            return false;
        }
        request.headers = curl_slist_append(request.headers, line.c_str());
    }
    return true;
}

// Starts the transfer and waits for the final response's headers.
bool Start(Request& request)
{
    // curl keeps the pointer and not a copy, so the list has to live as long as the transfer; the
    // request owns it for that reason.
    curl_easy_setopt(request.easy, CURLOPT_HTTPHEADER, request.headers);
    if (curl_multi_add_handle(request.multi, request.easy) != CURLM_OK) {
        errno = ENOMEM;
        return false;
    }
    request.started = true;
    request.startTime = Clock::now();
    request.lastProgress = request.startTime;
    // Ends at the headers or at the end of the transfer, whichever is first. Body bytes that came
    // along stay in request.body for InternetReadFile.
    while (!request.headersDone && !request.done) {
        Pump(request, 50);
    }
    if (request.failure != 0) {
        errno = static_cast<int>(request.failure);
        return false;
    }
    if (!request.headersDone) {
        errno = ECONNRESET; // ended without a response
        return false;
    }
    return true;
}

std::string HostForUrl(const std::string& host)
{
    // A colon marks an IPv6 address, which needs brackets in a URL to set it apart from the port:
    // "::1" becomes "[::1]".
    if (host.find(':') != std::string::npos && host.front() != '[') {
        return "[" + host + "]";
    }
    return host;
}

} // namespace

HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags)
{
    (void)accessType;
    (void)proxy;
    (void)proxyBypass;
    (void)flags;
    GlobalInit();
    Session* session = new Session();
    session->agent = agent ? agent : "";
    return Register(session);
}

BOOL InternetSetOptionA(HINTERNET internet, DWORD option, LPVOID buffer, DWORD length)
{
    Session* session = Find<Session>(internet, Kind::Session);
    if (!session) {
        return FALSE;
    }
    // Each supported option is one DWORD, copied bytewise so that the caller's buffer needs no
    // alignment.
    if (!buffer || length < sizeof(DWORD)) {
        errno = EINVAL;
        return FALSE;
    }
    DWORD value = 0;
    std::memcpy(&value, buffer, sizeof(value));
    Timeouts& timeouts = session->timeouts;
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT:
        timeouts.connect = value;
        return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT:
        timeouts.send = value;
        return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT:
        timeouts.receive = value;
        return TRUE;
    case INTERNET_OPTION_DATA_SEND_TIMEOUT:
        timeouts.dataSend = value;
        return TRUE;
    case INTERNET_OPTION_DATA_RECEIVE_TIMEOUT:
        timeouts.dataReceive = value;
        return TRUE;
    default:
        errno = EINVAL;
        return FALSE;
    }
}

HINTERNET InternetOpenUrlA(HINTERNET internet, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context)
{
    (void)context;
    Session* session = Find<Session>(internet, Kind::Session);
    if (!session) {
        return nullptr;
    }
    URL_COMPONENTSA parts {};
    parts.dwStructSize = sizeof(parts);
    parts.dwHostNameLength = 1;
    if (!url || !InternetCrackUrlA(url, 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        errno = EINVAL;
        return nullptr;
    }
    Request* request = NewRequest(url, session->agent, session->timeouts, (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0);
    if (!request) {
        return nullptr;
    }
    curl_easy_setopt(request->easy, CURLOPT_HTTPGET, 1L);
    if (!AddHeaders(*request, headers, headersLength) || !Start(*request)) {
        // Deleting the request runs curl's cleanup, which may change errno, so the cause is saved
        // across it.
        const int error = errno;
        delete request;
        errno = error;
        return nullptr;
    }
    // Registered after Start has succeeded, so the caller gets a handle whose headers are in and a
    // failed request needs no removal from the set.
    return Register(request);
}

HINTERNET InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT port, LPCSTR userName,
                           LPCSTR password, DWORD service, DWORD flags, DWORD_PTR context)
{
    (void)userName;
    (void)password;
    (void)flags;
    (void)context;
    Session* session = Find<Session>(internet, Kind::Session);
    if (!session) {
        return nullptr;
    }
    // The name is later pasted into a URL by HttpOpenRequestA, so characters that would end the
    // host part or split the line are refused.
    if (!serverName || serverName[0] == '\0' || service != INTERNET_SERVICE_HTTP ||
        std::strpbrk(serverName, "/?#@ \t\r\n") != nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    Connection* connection = new Connection();
    connection->agent = session->agent;
    connection->timeouts = session->timeouts;
    connection->host = serverName;
    connection->port = port;
    return Register(connection);
}

HINTERNET HttpOpenRequestA(HINTERNET connect, LPCSTR verb, LPCSTR objectName, LPCSTR version, LPCSTR referrer,
                           LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context)
{
    (void)version;
    (void)acceptTypes;
    (void)context;
    Connection* connection = Find<Connection>(connect, Kind::Connection);
    if (!connection) {
        return nullptr;
    }
    // The comparison is case-sensitive: "get" is refused, while a null verb means GET.
    const std::string method = verb ? verb : "GET";
    if (method != "GET" && method != "POST") {
        errno = EINVAL;
        return nullptr;
    }
    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    std::string object = objectName && objectName[0] != '\0' ? objectName : "/";
    if (object[0] != '/') {
        object.insert(object.begin(), '/');
    }
    const INTERNET_PORT defaultPort = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    const INTERNET_PORT port = connection->port == INTERNET_INVALID_PORT_NUMBER ? defaultPort : connection->port;
    const std::string url = std::string(secure ? "https://" : "http://") + HostForUrl(connection->host) + ":" +
                            std::to_string(port) + object;
    Request* request = NewRequest(url, connection->agent, connection->timeouts,
                                  (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0);
    if (!request) {
        return nullptr;
    }
    if (method == "POST") {
        request->post = true;
        curl_easy_setopt(request->easy, CURLOPT_POST, 1L);
    } else {
        curl_easy_setopt(request->easy, CURLOPT_HTTPGET, 1L);
    }
    if (referrer && referrer[0] != '\0') {
        curl_easy_setopt(request->easy, CURLOPT_REFERER, referrer);
    }
    // Nothing has been sent yet; the handle is registered now and HttpSendRequestA starts the
    // transfer.
    return Register(request);
}

BOOL HttpSendRequestA(HINTERNET requestHandle, LPCSTR headers, DWORD headersLength, LPVOID optional,
                      DWORD optionalLength)
{
    Request* request = Find<Request>(requestHandle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    // A request is sent once. The test on done also covers one that Fail has already taken off the
    // multi handle.
    if (request->started || request->done) {
        errno = EALREADY;
        return FALSE;
    }
    if (!AddHeaders(*request, headers, headersLength)) {
        return FALSE;
    }
    if (request->post) {
        // Always given, else curl would read the body from standard input.
        const bool hasBody = optional && optionalLength > 0;
        // The size has to be set before the body, because curl uses it to know how many bytes to
        // copy; otherwise it would stop at the first zero byte. The copy lets the caller free its
        // buffer after the call.
        curl_easy_setopt(request->easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hasBody ? optionalLength : 0));
        curl_easy_setopt(request->easy, CURLOPT_COPYPOSTFIELDS, hasBody ? optional : "");
    }
    return Start(*request) ? TRUE : FALSE;
}

BOOL HttpQueryInfoA(HINTERNET requestHandle, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    (void)index;
    Request* request = Find<Request>(requestHandle, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (!request->headersDone || !bufferLength) {
        errno = EINVAL;
        return FALSE;
    }
    const DWORD level = infoLevel & ~HTTP_QUERY_FLAG_NUMBER;
    if (level == HTTP_QUERY_STATUS_CODE && (infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0) {
        if (!buffer || *bufferLength < sizeof(DWORD)) {
            *bufferLength = sizeof(DWORD);
            errno = ENOBUFS;
            return FALSE;
        }
        const DWORD code = static_cast<DWORD>(request->status);
        std::memcpy(buffer, &code, sizeof(code));
        *bufferLength = sizeof(code);
        return TRUE;
    }
    std::string text;
    if (level == HTTP_QUERY_STATUS_CODE) {
        text = std::to_string(request->status);
    } else if (level == HTTP_QUERY_STATUS_TEXT) {
        text = request->statusText;
    } else {
        errno = EINVAL;
        return FALSE;
    }
    // "Not Found" has 9 characters, so a length of 9 fails and is changed to 10, room for the null
    // byte. On success the length reported is 9, without it.
    if (!buffer || *bufferLength <= text.size()) {
        *bufferLength = static_cast<DWORD>(text.size() + 1);
        errno = ENOBUFS;
        return FALSE;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = static_cast<DWORD>(text.size());
    return TRUE;
}

BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead)
{
    Request* request = Find<Request>(file, Kind::Request);
    if (!request) {
        return FALSE;
    }
    if (!numberOfBytesRead || (!buffer && numberOfBytesToRead > 0) || !request->headersDone) {
        errno = EINVAL;
        return FALSE;
    }
    *numberOfBytesRead = 0;
    for (;;) {
        // Held bytes come before any error, so a reader gets what arrived before a failure and
        // sees the failure on a later call. A read may return fewer bytes than asked for.
        const std::size_t held = request->body.size() - request->bodyOffset;
        if (held > 0 || numberOfBytesToRead == 0) {
            const std::size_t count = std::min<std::size_t>(held, numberOfBytesToRead);
            std::memcpy(buffer, request->body.data() + request->bodyOffset, count);
            request->bodyOffset += count;
            // Starting over at 0 when all is read keeps the consumed bytes from piling up in front
            // of the offset.
            if (request->bodyOffset == request->body.size()) {
                request->body.clear();
                request->bodyOffset = 0;
            }
            *numberOfBytesRead = static_cast<DWORD>(count);
            return TRUE;
        }
        // Success with 0 bytes read marks the end of the body.
        if (request->done) {
            if (request->failure != 0) {
                errno = static_cast<int>(request->failure);
                return FALSE;
            }
            return TRUE;
        }
        // The flag is cleared first because curl may call OnBody from within curl_easy_pause and
        // set it again. The loop then looks at the buffer once more before waiting.
        if (request->paused) {
            request->paused = false;
            curl_easy_pause(request->easy, CURLPAUSE_CONT);
            continue;
        }
        Pump(*request, 50);
    }
}

BOOL InternetCloseHandle(HINTERNET internet)
{
    Handle* handle = static_cast<Handle*>(internet);
    {
        // Erasing under the lock lets one of two closing calls win; the other gets EBADF. The
        // delete happens after the lock is released, so curl's cleanup does not hold up other
        // handles.
        std::lock_guard<std::mutex> lock(s_handlesLock);
        if (!internet || s_handles.erase(handle) == 0) {
            errno = EBADF;
            return FALSE;
        }
    }
    delete handle;
    return TRUE;
}
