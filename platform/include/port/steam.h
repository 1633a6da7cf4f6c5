// The Steam user-statistics calls the engine makes, answered by a local
// store in the user folder ("<user folder>/SteamStore.txt") instead of a
// Steam client. Statistics and achievements change in memory and reach the
// file at StoreStats, as they would reach Steam's servers; a leaderboard
// score is written at once. SteamAPI_Init succeeds when the store can be
// read and written; a damaged store is left untouched and Init fails.
#pragma once

#include <cstdint>

using AppId_t = std::uint32_t;
using SteamAPICall_t = std::uint64_t;
using SteamLeaderboard_t = std::uint64_t;
constexpr SteamAPICall_t k_uAPICallInvalid = 0;

enum ELeaderboardUploadScoreMethod {
    k_ELeaderboardUploadScoreMethodNone = 0,
    k_ELeaderboardUploadScoreMethodKeepBest = 1, // a higher score replaces a lower one
    k_ELeaderboardUploadScoreMethodForceUpdate = 2,
};

struct LeaderboardFindResult_t {
    enum { k_iCallback = 1104 };
    SteamLeaderboard_t m_hSteamLeaderboard;
    std::uint8_t m_bLeaderboardFound;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;

protected:
    ~ISteamUtils() = default;
};

// The engine keeps this interface but calls nothing on it.
class ISteamUser {
protected:
    ~ISteamUser() = default;
};

// Names are at most 128 characters without blanks or control characters;
// any other name fails. A statistic keeps the type it was first set with.
class ISteamUserStats {
public:
    virtual bool GetStat(const char* name, std::int32_t* data) = 0;
    virtual bool GetStat(const char* name, float* data) = 0;
    virtual bool SetStat(const char* name, std::int32_t data) = 0;
    virtual bool SetStat(const char* name, float data) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    // The store knows every leaderboard it is asked for; the result arrives
    // as a LeaderboardFindResult_t through SteamAPI_RunCallbacks.
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t leaderboard,
                                                  ELeaderboardUploadScoreMethod method, std::int32_t score,
                                                  const std::int32_t* details, int detailCount) = 0;

protected:
    ~ISteamUserStats() = default;
};

bool SteamAPI_Init();
// Forgets everything not stored, as the end of the process would; a later
// Init reads the store again. The game never calls it.
void SteamAPI_Shutdown();
// Null until SteamAPI_Init has succeeded.
ISteamUtils* SteamUtils();
ISteamUser* SteamUser();
ISteamUserStats* SteamUserStats();

// ---- call results -----------------------------------------------------------
class CCallbackBase {
public:
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    int m_iCallback = 0;

protected:
    ~CCallbackBase() = default;
};

void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
// Hands finished call results to their registered targets. The engine never
// pumps results; this is here for whoever does.
void SteamAPI_RunCallbacks();

// Binds one pending call to a member function of T taking P.
template <class T, class P>
class CCallResult : public CCallbackBase {
public:
    using func_t = void (T::*)(P*, bool);

    CCallResult() { m_iCallback = P::k_iCallback; }
    ~CCallResult() { Cancel(); }
    CCallResult(const CCallResult&) = delete;
    CCallResult& operator=(const CCallResult&) = delete;

    void Set(SteamAPICall_t call, T* target, func_t function)
    {
        Cancel();
        m_hAPICall = call;
        m_pObj = target;
        m_Func = function;
        if (call != k_uAPICallInvalid) {
            SteamAPI_RegisterCallResult(this, call);
        }
    }
    bool IsActive() const { return m_hAPICall != k_uAPICallInvalid; }
    void Cancel()
    {
        if (m_hAPICall != k_uAPICallInvalid) {
            SteamAPI_UnregisterCallResult(this, m_hAPICall);
            m_hAPICall = k_uAPICallInvalid;
        }
    }
    void Run(void* param, bool ioFailure, SteamAPICall_t call) override
    {
        if (call == m_hAPICall) {
            m_hAPICall = k_uAPICallInvalid;
            (m_pObj->*m_Func)(static_cast<P*>(param), ioFailure);
        }
    }

private:
    SteamAPICall_t m_hAPICall = k_uAPICallInvalid;
    T* m_pObj = nullptr;
    func_t m_Func = nullptr;
};

// ---- test hooks ---------------------------------------------------------------
// Makes every SteamAPI_Init fail while set.
void SteamStandIn_FailInit(bool fail);
// Receives every call after SteamAPI_Init as a text: the function's name and
// its arguments separated by blanks ("SetStat StatContinue 3").
using SteamCallHook = void (*)(const char* call);
void SteamStandIn_SetCallHook(SteamCallHook hook);
