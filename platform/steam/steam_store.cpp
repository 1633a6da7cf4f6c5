// The store file: a header line, then one line per record.
//   stat i <name> <value>          stat f <name> <value as %a>
//   achievement <name> <0|1> <unlock time>
//   leaderboard <name> [<score>]
#include "steam_store.h"

#include "port/os.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace steam {

namespace {

constexpr const char* kHeader = "LumiVexSteamStore 1";

bool ParseInt(const std::string& text, long long low, long long high, long long* value)
{
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
        return false;
    }
    *value = parsed;
    return true;
}

bool ParseLine(const std::string& line, Store* store)
{
    std::istringstream fields(line);
    std::string kind;
    std::string name;
    std::string first;
    std::string second;
    std::string extra;
    fields >> kind >> name >> first >> second >> extra;
    if (!extra.empty()) {
        return false;
    }
    long long number = 0;
    if (kind == "stat") {
        // Here the second field is the type and the name comes third.
        Stat stat;
        if (!IsValidName(first.c_str()) || second.empty() || store->stats.count(first) != 0) {
            return false;
        }
        if (name == "i" && ParseInt(second, INT32_MIN, INT32_MAX, &number)) {
            stat.intValue = static_cast<std::int32_t>(number);
        } else if (name == "f") {
            char* end = nullptr;
            stat.isFloat = true;
            stat.floatValue = std::strtof(second.c_str(), &end);
            if (*end != '\0') {
                return false;
            }
        } else {
            return false;
        }
        store->stats[first] = stat;
        return true;
    }
    if (!IsValidName(name.c_str())) {
        return false;
    }
    if (kind == "achievement") {
        long long time = 0;
        if (!ParseInt(first, 0, 1, &number) || !ParseInt(second, 0, INT64_MAX, &time) ||
            store->achievements.count(name) != 0) {
            return false;
        }
        store->achievements[name] = {number == 1, time};
        return true;
    }
    if (kind == "leaderboard" && second.empty()) {
        Leaderboard board;
        board.name = name;
        if (!first.empty()) {
            if (!ParseInt(first, INT32_MIN, INT32_MAX, &number)) {
                return false;
            }
            board.hasScore = true;
            board.score = static_cast<std::int32_t>(number);
        }
        for (const Leaderboard& known : store->leaderboards) {
            if (known.name == name) {
                return false;
            }
        }
        store->leaderboards.push_back(board);
        return true;
    }
    return false;
}

} // namespace

bool IsValidName(const char* name)
{
    if (!name || name[0] == '\0' || std::strlen(name) > 128) {
        return false;
    }
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if (*c <= ' ' || *c == 0x7F) {
            return false;
        }
    }
    return true;
}

std::string StorePath()
{
    char folder[MAX_PATH];
    if (!SHGetSpecialFolderPathA(nullptr, folder, CSIDL_APPDATA, TRUE)) {
        return std::string();
    }
    return std::string(folder) + "/LumiVex/SteamStore.txt";
}

bool LoadStore(const std::string& path, Store* store)
{
    *store = Store();
    if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) {
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    std::string line;
    if (!std::getline(file, line) || line != kHeader) {
        return false;
    }
    for (int number = 2; std::getline(file, line); ++number) {
        // A zero byte would cut a name or number short when the store is
        // written back, so the file saved would differ from the one read.
        if (line.find('\0') != std::string::npos) {
            std::fprintf(stderr, "SteamStore: line %d of %s holds a zero byte\n", number, path.c_str());
            *store = Store();
            return false;
        }
        if (!ParseLine(line, store)) {
            std::fprintf(stderr, "SteamStore: line %d of %s is damaged\n", number, path.c_str());
            *store = Store();
            return false;
        }
    }
    if (file.bad()) {
        *store = Store();
        return false;
    }
    return true;
}

bool SaveStore(const std::string& path, const Store& store)
{
    const std::string temporary = path + ".new";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fprintf(file, "%s\n", kHeader);
    for (const auto& [name, stat] : store.stats) {
        if (stat.isFloat) {
            std::fprintf(file, "stat f %s %a\n", name.c_str(), static_cast<double>(stat.floatValue));
        } else {
            std::fprintf(file, "stat i %s %" PRId32 "\n", name.c_str(), stat.intValue);
        }
    }
    for (const auto& [name, achievement] : store.achievements) {
        std::fprintf(file, "achievement %s %d %" PRId64 "\n", name.c_str(), achievement.achieved ? 1 : 0,
                     achievement.unlockTime);
    }
    for (const Leaderboard& board : store.leaderboards) {
        if (board.hasScore) {
            std::fprintf(file, "leaderboard %s %" PRId32 "\n", board.name.c_str(), board.score);
        } else {
            std::fprintf(file, "leaderboard %s\n", board.name.c_str());
        }
    }
    const bool written = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace steam
