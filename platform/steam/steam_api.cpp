// SteamAPI_Init, the interfaces and call results over the local store.
#include "port/steam.h"

#include "steam_store.h"

#include "port/os.h"

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Our own application number for the game id.
constexpr AppId_t kAppId = 208208;

std::recursive_mutex s_lock;
std::atomic<bool> s_failInit{false};
std::atomic<SteamCallHook> s_hook{nullptr};
bool s_ready = false;
std::string s_path;
steam::Store s_store;
SteamAPICall_t s_nextCall = 1;
std::map<SteamAPICall_t, CCallbackBase*> s_registered;
std::vector<std::pair<SteamAPICall_t, LeaderboardFindResult_t>> s_finished;

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...)
{
    const SteamCallHook hook = s_hook.load();
    if (!hook) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    hook(text);
}

const char* Shown(const char* name)
{
    return name ? name : "(null)";
}

class Utils final : public ISteamUtils {
public:
    AppId_t GetAppID() override
    {
        Report("GetAppID");
        return kAppId;
    }
};

class User final : public ISteamUser {
};

class UserStats final : public ISteamUserStats {
public:
    bool GetStat(const char* name, std::int32_t* data) override
    {
        Report("GetStat %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        const auto found = s_ready && name ? s_store.stats.find(name) : s_store.stats.end();
        if (!data || found == s_store.stats.end() || found->second.isFloat) {
            return false;
        }
        *data = found->second.intValue;
        return true;
    }
    bool GetStat(const char* name, float* data) override
    {
        Report("GetStat %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        const auto found = s_ready && name ? s_store.stats.find(name) : s_store.stats.end();
        if (!data || found == s_store.stats.end() || !found->second.isFloat) {
            return false;
        }
        *data = found->second.floatValue;
        return true;
    }
    bool SetStat(const char* name, std::int32_t data) override
    {
        Report("SetStat %s %" PRId32, Shown(name), data);
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || !steam::IsValidName(name)) {
            return false;
        }
        const auto found = s_store.stats.find(name);
        if (found != s_store.stats.end() && found->second.isFloat) {
            return false;
        }
        steam::Stat& stat = s_store.stats[name];
        stat.intValue = data;
        return true;
    }
    bool SetStat(const char* name, float data) override
    {
        Report("SetStat %s %g", Shown(name), static_cast<double>(data));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || !steam::IsValidName(name)) {
            return false;
        }
        const auto found = s_store.stats.find(name);
        if (found != s_store.stats.end() && !found->second.isFloat) {
            return false;
        }
        steam::Stat& stat = s_store.stats[name];
        stat.isFloat = true;
        stat.floatValue = data;
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        Report("GetAchievement %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        const auto found = s_ready && name ? s_store.achievements.find(name) : s_store.achievements.end();
        if (!achieved || found == s_store.achievements.end()) {
            return false;
        }
        *achieved = found->second.achieved;
        return true;
    }
    bool SetAchievement(const char* name) override
    {
        Report("SetAchievement %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || !steam::IsValidName(name)) {
            return false;
        }
        steam::Achievement& achievement = s_store.achievements[name];
        if (!achievement.achieved) {
            achievement.achieved = true;
            achievement.unlockTime = static_cast<std::int64_t>(std::time(nullptr));
        }
        return true;
    }
    bool ClearAchievement(const char* name) override
    {
        Report("ClearAchievement %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || !steam::IsValidName(name)) {
            return false;
        }
        s_store.achievements[name] = steam::Achievement();
        return true;
    }
    bool StoreStats() override
    {
        Report("StoreStats");
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        return s_ready && steam::SaveStore(s_path, s_store);
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        Report("FindLeaderboard %s", Shown(name));
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || !steam::IsValidName(name)) {
            return k_uAPICallInvalid;
        }
        std::size_t index = 0;
        while (index < s_store.leaderboards.size() && s_store.leaderboards[index].name != name) {
            ++index;
        }
        if (index == s_store.leaderboards.size()) {
            steam::Leaderboard board;
            board.name = name;
            s_store.leaderboards.push_back(board);
        }
        const SteamAPICall_t call = s_nextCall++;
        LeaderboardFindResult_t result {};
        result.m_hSteamLeaderboard = index + 1;
        result.m_bLeaderboardFound = 1;
        s_finished.emplace_back(call, result);
        return call;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard, ELeaderboardUploadScoreMethod method,
                                          std::int32_t score, const std::int32_t* details, int detailCount) override
    {
        (void)details;
        Report("UploadLeaderboardScore %" PRIu64 " %d %" PRId32 " %d", leaderboard, static_cast<int>(method), score,
               detailCount);
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        if (!s_ready || leaderboard == 0 || leaderboard > s_store.leaderboards.size() ||
            method == k_ELeaderboardUploadScoreMethodNone) {
            return k_uAPICallInvalid;
        }
        steam::Leaderboard& board = s_store.leaderboards[leaderboard - 1];
        if (method == k_ELeaderboardUploadScoreMethodForceUpdate || !board.hasScore || score > board.score) {
            board.hasScore = true;
            board.score = score;
            // The server's copy: kept at once, unlike statistics.
            steam::SaveStore(s_path, s_store);
        }
        return s_nextCall++;
    }
};

Utils s_utils;
User s_user;
UserStats s_userStats;

} // namespace

bool SteamAPI_Init()
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    if (s_failInit.load()) {
        return false;
    }
    if (s_ready) {
        return true;
    }
    const std::string path = steam::StorePath();
    if (path.empty()) {
        return false;
    }
    const std::string folder = path.substr(0, path.rfind('/'));
    SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    if (access(folder.c_str(), W_OK) != 0) {
        std::fprintf(stderr, "SteamAPI_Init: cannot write the store folder %s\n", folder.c_str());
        return false;
    }
    if (!steam::LoadStore(path, &s_store)) {
        std::fprintf(stderr, "SteamAPI_Init: the store %s is damaged; it is left as it is\n", path.c_str());
        return false;
    }
    s_path = path;
    s_ready = true;
    return true;
}

void SteamAPI_Shutdown()
{
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    s_ready = false;
    s_store = steam::Store();
    s_registered.clear();
    s_finished.clear();
}

ISteamUtils* SteamUtils()
{
    Report("SteamUtils");
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    return s_ready ? &s_utils : nullptr;
}

ISteamUser* SteamUser()
{
    Report("SteamUser");
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    return s_ready ? &s_user : nullptr;
}

ISteamUserStats* SteamUserStats()
{
    Report("SteamUserStats");
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    return s_ready ? &s_userStats : nullptr;
}

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    Report("SteamAPI_RegisterCallResult %" PRIu64, call);
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    if (callback && call != k_uAPICallInvalid) {
        s_registered[call] = callback;
    }
}

void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    Report("SteamAPI_UnregisterCallResult %" PRIu64, call);
    std::lock_guard<std::recursive_mutex> lock(s_lock);
    const auto found = s_registered.find(call);
    if (found != s_registered.end() && found->second == callback) {
        s_registered.erase(found);
    }
}

void SteamAPI_RunCallbacks()
{
    std::vector<std::pair<SteamAPICall_t, LeaderboardFindResult_t>> finished;
    {
        std::lock_guard<std::recursive_mutex> lock(s_lock);
        finished.swap(s_finished);
    }
    for (auto& [call, result] : finished) {
        CCallbackBase* target = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(s_lock);
            const auto found = s_registered.find(call);
            if (found != s_registered.end()) {
                target = found->second;
                s_registered.erase(found);
            }
        }
        if (target && target->m_iCallback == LeaderboardFindResult_t::k_iCallback) {
            target->Run(&result, false, call);
        }
    }
}

void SteamStandIn_FailInit(bool fail)
{
    s_failInit.store(fail);
}

void SteamStandIn_SetCallHook(SteamCallHook hook)
{
    s_hook.store(hook);
}
