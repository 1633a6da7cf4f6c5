// Achievements and statistics of the game, mirrored to the Steam user
// statistics when Steam is used. Without Steam no Steam call is made at all.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "port/steam.h"

#include <string>

namespace Orb {

class AchStat;

class AchData {
public:
    // Asks Steam for the achieved flag when the table uses Steam.
    AchData(u16 id, const std::string& apiName, const std::string& statName);
    virtual ~AchData();
    AchData(const AchData&) = delete;
    AchData& operator=(const AchData&) = delete;
    // 1.0 when achieved, else how far the statistic has come (0.0 to 1.0).
    virtual f32 GetProgress();

    // Marks it achieved now (also when it already was) and, with Steam,
    // sets and stores the achievement.
    void unlock();
    void reset();
    // Not achieved, but its statistic has reached the threshold.
    bool isReady();
    AchStat* getStat() const;
    // By the system's language: 1 English, anything else Japanese.
    const std::string& getComment() const;

    u16 getId() const { return mId; }
    const std::string& getApiName() const { return mApiName; }
    const std::string& getStatName() const { return mStatName; }
    bool isAchieved() const { return mAchieved; }
    bool isSecret() const { return mSecret; }
    void setSecret(bool secret) { mSecret = secret; }
    const SYSTEMTIME& getUnlockTime() const { return mUnlockTime; }
    void setUnlockTime(const SYSTEMTIME& time) { mUnlockTime = time; }
    const std::string& getNameJp() const { return mNameJp; }
    const std::string& getNameEn() const { return mNameEn; }
    void setNames(const std::string& japanese, const std::string& english);
    void setComments(const std::string& japanese, const std::string& english);

protected:
    // The statistic's value over the threshold, clamped to 0..1.
    f32 StatProgress(f64 threshold) const;

private:
    bool mAchieved;
    bool mSecret;
    u16 mId;
    std::string mApiName;
    std::string mStatName;
    SYSTEMTIME mUnlockTime;
    std::string mNameJp;
    std::string mNameEn;
    std::string mCommentJp;
    std::string mCommentEn;
};

class AchDataI : public AchData {
public:
    AchDataI(s32 threshold, u16 id, const std::string& apiName, const std::string& statName);
    f32 GetProgress() override;
    s32 getThreshold() const { return mThreshold; }

private:
    s32 mThreshold;
};

class AchDataF : public AchData {
public:
    AchDataF(f32 threshold, u16 id, const std::string& apiName, const std::string& statName);
    f32 GetProgress() override;
    f32 getThreshold() const { return mThreshold; }

private:
    f32 mThreshold;
};

class AchStat {
public:
    explicit AchStat(const std::string& name);
    virtual ~AchStat() = default;
    AchStat(const AchStat&) = delete;
    AchStat& operator=(const AchStat&) = delete;
    // Value 0, mirrored to Steam.
    virtual void reset() = 0;
    // Each type takes its own setter; the other one does nothing.
    virtual void setValueF(f32 value) = 0;
    virtual void setValueI(s32 value) = 0;

    const std::string& getName() const { return mName; }
    // The value of either type, for comparisons and progress.
    virtual f64 getNumber() const = 0;

protected:
    std::string mName;
};

class AchStatI : public AchStat {
public:
    // Reads the value from Steam when the table uses Steam.
    explicit AchStatI(const std::string& name);
    void reset() override;
    void setValueF(f32 value) override;
    void setValueI(s32 value) override;
    f64 getNumber() const override { return mValue; }
    s32 getValue() const { return mValue; }

private:
    s32 mValue;
};

class AchStatF : public AchStat {
public:
    explicit AchStatF(const std::string& name);
    void reset() override;
    void setValueF(f32 value) override;
    void setValueI(s32 value) override;
    f64 getNumber() const override { return mValue; }
    f32 getValue() const { return mValue; }

private:
    f32 mValue;
};

class Achieve {
public:
    explicit Achieve(bool useSteam);
    virtual ~Achieve();
    Achieve(const Achieve&) = delete;
    Achieve& operator=(const Achieve&) = delete;

    // A table may intercept unlocks by name. False for an unknown name or an
    // achievement already achieved.
    virtual bool unlock(const std::string& apiName);

    static Achieve* getInstance() { return mpInstance; }

    // The table owns the record from then on.
    void addAchieve(AchData* record);
    AchData* findAchieve(const std::string& apiName) const;
    void addStat(AchStat* record);
    AchStat* findStat(const std::string& name) const;
    bool isAchieved(const std::string& apiName) const;

    // Sets a statistic (with onlyIfGreater, a smaller value is ignored) and
    // unlocks what it completes. Unknown names are ignored.
    void setStatI(const std::string& name, s32 value, bool onlyIfGreater);
    void setStatF(const std::string& name, f32 value, bool onlyIfGreater);
    void checkUnlock(const std::string& statName);

    u16 getUnlockCount() const;
    // Every achievement by ascending id.
    stl::sys::vector<AchData*> getAchieveList() const;
    void clear();

    bool isSteam() const { return mUseSteam; }
    ISteamUserStats* getUserStats() const { return mpUserStats; }

    // Leaderboards (kind 0 "TotalScore"); the search result comes through
    // Steam's call results.
    void findLeaderboard(u8 kind);
    void onFindLeaderboard(LeaderboardFindResult_t* result, bool ioFailure);
    void uploadScore(s32 score);

    static Achieve* mpInstance;

private:
    bool mUseSteam;
    stl::sys::map<std::string, AchData*> mAchievements;
    stl::sys::map<std::string, AchStat*> mStats;
    // Records replaced by a later one of the same name: still owned, since
    // the game may hold them.
    stl::sys::vector<AchData*> mReplacedAchievements;
    stl::sys::vector<AchStat*> mReplacedStats;
    u64* mpGameId;
    ISteamUser* mpUser;
    ISteamUserStats* mpUserStats;
    SteamLeaderboard_t mLeaderboard;
    CCallResult<Achieve, LeaderboardFindResult_t> mLeaderboardSearch;
};

} // namespace Orb
