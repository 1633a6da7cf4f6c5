// Splitting an address into its parts, WinINet style.
#include "port/wininet.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <strings.h>

namespace {

// Copies a part or points into the address, as the caller's fields ask.
bool Hand(std::string_view part, const char* url, LPSTR* buffer, DWORD* length)
{
    // A length of zero means the caller does not want this part.
    if (*length == 0) {
        return true;
    }
    // With no buffer the caller gets a pointer into its own address. Nothing terminates the part
    // there, so only the length marks its end.
    if (!*buffer) {
        *buffer = const_cast<LPSTR>(url) + (part.data() - url);
        *length = static_cast<DWORD>(part.size());
        return true;
    }
    // Equality fails too, because the terminator needs a place: an 11-character host with a length
    // of 11 fails and reports 12. On success the length excludes the terminator.
    if (part.size() >= *length) {
        *length = static_cast<DWORD>(part.size() + 1);
        errno = ENOBUFS;
        return false;
    }
    std::memcpy(*buffer, part.data(), part.size());
    (*buffer)[part.size()] = '\0';
    *length = static_cast<DWORD>(part.size());
    return true;
}

bool ParsePort(std::string_view text, INTERNET_PORT* port)
{
    // Five digits at most keep the value under 100000, so the sum cannot overflow before the range
    // check. A failure leaves the port untouched.
    if (text.empty() || text.size() > 5) {
        return false;
    }
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    *port = static_cast<INTERNET_PORT>(value);
    return true;
}

} // namespace

// The whole address is checked before any field is written, so a malformed one (EINVAL) leaves the
// components as they were. A short buffer (ENOBUFS) is found only while the parts are handed out.
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components)
{
    (void)flags;
    if (!url || !components) {
        errno = EINVAL;
        return FALSE;
    }
    const std::string_view text(url, urlLength == 0 ? std::strlen(url) : urlLength);
    const std::size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0 ||
        text.find_first_of(" \t\r\n") != std::string_view::npos) {
        errno = EINVAL;
        return FALSE;
    }
    const std::string_view scheme = text.substr(0, schemeEnd);
    INTERNET_SCHEME kind = INTERNET_SCHEME_UNKNOWN;
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
    // The size is compared first because the view is not terminated after the scheme, and "https"
    // also begins with "http". Other schemes are accepted as unknown, with no default port.
    if (scheme.size() == 4 && strncasecmp(scheme.data(), "http", 4) == 0) {
        kind = INTERNET_SCHEME_HTTP;
        port = INTERNET_DEFAULT_HTTP_PORT;
    } else if (scheme.size() == 5 && strncasecmp(scheme.data(), "https", 5) == 0) {
        kind = INTERNET_SCHEME_HTTPS;
        port = INTERNET_DEFAULT_HTTPS_PORT;
    }

    const std::size_t authorityStart = schemeEnd + 3;
    std::size_t pathStart = text.find_first_of("/?#", authorityStart);
    if (pathStart == std::string_view::npos) {
        pathStart = text.size();
    }
    std::string_view authority = text.substr(authorityStart, pathStart - authorityStart);
    std::string_view user;
    std::string_view password;
    // The last @ separates login from host, while the first colon splits the login: "a@b:c@host"
    // gives user "a@b", password "c" and host "host".
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view login = authority.substr(0, at);
        const std::size_t colon = login.find(':');
        user = login.substr(0, colon);
        password = colon == std::string_view::npos ? std::string_view(login.data() + login.size(), 0)
                                                   : login.substr(colon + 1);
        authority = authority.substr(at + 1);
    }
    std::string_view host = authority;
    // A bracketed host contains colons of its own, so the port is looked for after the bracket.
    // "[::1]:8080" gives host "[::1]", brackets kept, and port 8080.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            errno = EINVAL;
            return FALSE;
        }
        host = authority.substr(0, close + 1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
    }
    if (host.size() < authority.size()) {
        // Whatever follows the host must be a colon and a valid port, so both "host:" and "[::1]x"
        // are refused.
        if (authority[host.size()] != ':' || !ParsePort(authority.substr(host.size() + 1), &port)) {
            errno = EINVAL;
            return FALSE;
        }
    }
    if (host.empty()) {
        errno = EINVAL;
        return FALSE;
    }
    const std::string_view rest = text.substr(pathStart);
    std::string_view path = rest;
    // Empty, but still positioned at the end of the address, so Hand can work out a pointer from
    // it.
    std::string_view extra(rest.data() + rest.size(), 0);
    // "/a?b=1" is split into "/a" and "?b=1" only when the extra part is wanted; otherwise the
    // path keeps all of it.
    if (components->dwExtraInfoLength != 0) {
        const std::size_t query = rest.find_first_of("?#");
        if (query != std::string_view::npos) {
            path = rest.substr(0, query);
            extra = rest.substr(query);
        }
    }

    components->nScheme = kind;
    components->nPort = port;
    // The chain stops at the first buffer that is too small: earlier parts are already filled in,
    // and later fields keep the caller's values.
    const bool handed = Hand(scheme, url, &components->lpszScheme, &components->dwSchemeLength) &&
                        Hand(host, url, &components->lpszHostName, &components->dwHostNameLength) &&
                        Hand(user, url, &components->lpszUserName, &components->dwUserNameLength) &&
                        Hand(password, url, &components->lpszPassword, &components->dwPasswordLength) &&
                        Hand(path, url, &components->lpszUrlPath, &components->dwUrlPathLength) &&
                        Hand(extra, url, &components->lpszExtraInfo, &components->dwExtraInfoLength);
    return handed ? TRUE : FALSE;
}
