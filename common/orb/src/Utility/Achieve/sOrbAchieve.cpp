/*
 * Keeps achievements and statistics in two maps keyed by name and copies changes to the Steam user
 * statistics when they are in use. Setting a statistic through the table stores the value, then
 * checks the achievements tied to that statistic's name and unlocks those whose progress has
 * reached 1.0. Records find Steam and their statistic through the single Achieve instance, so the
 * table has to exist before any record that should load its state from Steam. The table owns its
 * records and deletes them in clear().
 */
#include "Utility/Achieve/sOrbAchieve.h"

#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "port/os.h"

#include <algorithm>
#include <cstdio>

namespace Orb {

namespace {

// The Steam statistics when the table uses them; null otherwise.
ISteamUserStats* Steam()
{
    // Also null while no table exists: a record built that early keeps its local defaults and
    // makes no Steam call.
    const Achieve* table = Achieve::getInstance();
    return table && table->isSteam() ? table->getUserStats() : nullptr;
}

constexpr const char* kLeaderboardNames[] = {"TotalScore"};

} // namespace

Achieve* Achieve::mpInstance = nullptr;

// ---- achievement records ------------------------------------------------------

AchData::AchData(u16 id, const std::string& apiName, const std::string& statName)
    : mAchieved(false), mSecret(false), mId(id), mApiName(apiName), mStatName(statName), mUnlockTime {}
{
    // Only the flag is fetched. The unlock time stays zero until unlock() or setUnlockTime() fills
    // it.
    if (ISteamUserStats* steam = Steam()) {
        steam->GetAchievement(mApiName.c_str(), &mAchieved);
    }
}

AchData::~AchData() = default;

f32 AchData::GetProgress()
{
    return mAchieved ? 1.0f : 0.0f;
}

void AchData::unlock()
{
    mAchieved = true;
    GetLocalTime(&mUnlockTime);
    if (ISteamUserStats* steam = Steam()) {
        steam->SetAchievement(mApiName.c_str());
        // The statistic setters call SetStat without storing, so this call also sends the values
        // they left pending.
        steam->StoreStats();
    }
}

void AchData::reset()
{
    mAchieved = false;
    mUnlockTime = SYSTEMTIME {};
    if (ISteamUserStats* steam = Steam()) {
        steam->ClearAchievement(mApiName.c_str());
        steam->StoreStats();
    }
}

bool AchData::isReady()
{
    // GetProgress is virtual. The base version gives 1.0 only once achieved, so a plain AchData is
    // never ready here and needs a direct unlock; AchDataI and AchDataF get there through their
    // statistic.
    return !mAchieved && GetProgress() >= 1.0f;
}

AchStat* AchData::getStat() const
{
    const Achieve* table = Achieve::getInstance();
    // Looked up by name on each call, so a statistic that was added later or replaced is picked up
    // without touching this record.
    return table ? table->findStat(mStatName) : nullptr;
}

const std::string& AchData::getComment() const
{
    const System* system = System::getInstance();
    // Falls back to Japanese while there is no System instance.
    return system && system->mLanguage == 1 ? mCommentEn : mCommentJp;
}

void AchData::setNames(const std::string& japanese, const std::string& english)
{
    mNameJp = japanese;
    mNameEn = english;
}

void AchData::setComments(const std::string& japanese, const std::string& english)
{
    mCommentJp = japanese;
    mCommentEn = english;
}

f32 AchData::StatProgress(f64 threshold) const
{
    const AchStat* stat = getStat();
    // A zero threshold would divide by zero: bad data never completes anything.
    if (!stat || threshold == 0.0) {
        return 0.0f;
    }
    // The division is done in f64. With a threshold of 50, a value of 30 gives 0.6, while 75 gives
    // 1.5 and is clamped to 1.0; a negative value gives 0.0.
    const f32 progress = static_cast<f32>(stat->getNumber() / threshold);
    return std::clamp(progress, 0.0f, 1.0f);
}

AchDataI::AchDataI(s32 threshold, u16 id, const std::string& apiName, const std::string& statName)
    : AchData(id, apiName, statName), mThreshold(threshold)
{
}

f32 AchDataI::GetProgress()
{
    // An achieved record reports full progress even after its statistic has been reset to 0.
    return isAchieved() ? 1.0f : StatProgress(mThreshold);
}

AchDataF::AchDataF(f32 threshold, u16 id, const std::string& apiName, const std::string& statName)
    : AchData(id, apiName, statName), mThreshold(threshold)
{
}

f32 AchDataF::GetProgress()
{
    // An f32 threshold and an AchStatF value both widen to f64 exactly, so equal values divide to
    // exactly 1.0 and isReady() holds right at the threshold.
    return isAchieved() ? 1.0f : StatProgress(mThreshold);
}

// ---- statistic records -----------------------------------------------------------

AchStat::AchStat(const std::string& name) : mName(name)
{
}

AchStatI::AchStatI(const std::string& name) : AchStat(name), mValue(0)
{
    ISteamUserStats* steam = Steam();
    // A statistic with an empty name stays local: it is neither read from Steam nor written to it.
    if (steam && !mName.empty()) {
        steam->GetStat(mName.c_str(), &mValue);
    }
}

void AchStatI::reset()
{
    setValueI(0);
}

// Calling setStatF on an integer statistic therefore leaves the value alone, though the table
// still runs checkUnlock for it.
void AchStatI::setValueF(f32)
{
}

void AchStatI::setValueI(s32 value)
{
    mValue = value;
    ISteamUserStats* steam = Steam();
    if (steam && !mName.empty()) {
        steam->SetStat(mName.c_str(), static_cast<std::int32_t>(value));
    }
}

AchStatF::AchStatF(const std::string& name) : AchStat(name), mValue(0.0f)
{
    ISteamUserStats* steam = Steam();
    if (steam && !mName.empty()) {
        steam->GetStat(mName.c_str(), &mValue);
    }
}

void AchStatF::reset()
{
    setValueF(0.0f);
}

void AchStatF::setValueF(f32 value)
{
    mValue = value;
    ISteamUserStats* steam = Steam();
    if (steam && !mName.empty()) {
        steam->SetStat(mName.c_str(), value);
    }
}

void AchStatF::setValueI(s32)
{
}

// ---- the table -------------------------------------------------------------------------

Achieve::Achieve(bool useSteam)
    : mUseSteam(useSteam), mpGameId(nullptr), mpUser(nullptr), mpUserStats(nullptr), mLeaderboard(0)
{
    ORB_ASSERT(!mpInstance && "既にインスタンスが生成されています");
    mpInstance = this;
    if (!mUseSteam) {
        return;
    }
    mpGameId = static_cast<u64*>(Memory::Allocater::Malloc(sizeof(u64), Memory::AREA_TYPE_SYS));
    ISteamUtils* utils = SteamUtils();
    // The application id in the low 24 bits; type and mod id 0.
    *mpGameId = utils ? (utils->GetAppID() & 0xFFFFFFu) : 0;
    mpUser = SteamUser();
    mpUserStats = SteamUserStats();
}

Achieve::~Achieve()
{
    ORB_ASSERT(mpInstance && "インスタンスが生成されていないか、破棄されています");
    mpInstance = nullptr;
    Memory::Allocater::Free(mpGameId, Memory::AREA_TYPE_SYS);
    mpGameId = nullptr;
    clear();
    mLeaderboardSearch.Cancel();
}

bool Achieve::unlock(const std::string& apiName)
{
    AchData* record = findAchieve(apiName);
    // Refusing an achieved record here keeps its first unlock time, which AchData::unlock would
    // overwrite.
    if (!record || record->isAchieved()) {
        return false;
    }
    record->unlock();
    return true;
}

void Achieve::addAchieve(AchData* record)
{
    if (!record) {
        return;
    }
    // A new name gets a null slot from operator[]. Adding the record already in the slot changes
    // nothing; a different record with that name takes the slot, and the old one is kept aside
    // until clear() deletes it.
    AchData*& slot = mAchievements[record->getApiName()];
    if (slot && slot != record) {
        mReplacedAchievements.push_back(slot);
    }
    slot = record;
}

AchData* Achieve::findAchieve(const std::string& apiName) const
{
    const auto found = mAchievements.find(apiName);
    return found == mAchievements.end() ? nullptr : found->second;
}

void Achieve::addStat(AchStat* record)
{
    if (!record) {
        return;
    }
    AchStat*& slot = mStats[record->getName()];
    if (slot && slot != record) {
        mReplacedStats.push_back(slot);
    }
    slot = record;
}

AchStat* Achieve::findStat(const std::string& name) const
{
    const auto found = mStats.find(name);
    return found == mStats.end() ? nullptr : found->second;
}

bool Achieve::isAchieved(const std::string& apiName) const
{
    const AchData* record = findAchieve(apiName);
    return record && record->isAchieved();
}

void Achieve::setStatI(const std::string& name, s32 value, bool onlyIfGreater)
{
    AchStat* stat = findStat(name);
    // With onlyIfGreater an equal value still passes: 10 over 10 is written again and its
    // achievements are checked again.
    if (!stat || (onlyIfGreater && value < stat->getNumber())) {
        return;
    }
    stat->setValueI(value);
    checkUnlock(name);
}

void Achieve::setStatF(const std::string& name, f32 value, bool onlyIfGreater)
{
    AchStat* stat = findStat(name);
    if (!stat || (onlyIfGreater && value < stat->getNumber())) {
        return;
    }
    stat->setValueF(value);
    checkUnlock(name);
}

void Achieve::checkUnlock(const std::string& statName)
{
    // Several achievements may share a statistic: with thresholds 10, 50 and 100, a value of 60
    // unlocks the first two in one pass. unlock() is virtual, and an override must not remove
    // entries from mAchievements, because this loop is still walking the map.
    for (const auto& [apiName, record] : mAchievements) {
        if (record->getStatName() == statName && record->isReady()) {
            unlock(apiName);
        }
    }
}

u16 Achieve::getUnlockCount() const
{
    u16 count = 0;
    for (const auto& entry : mAchievements) {
        if (entry.second->isAchieved()) {
            ++count;
        }
    }
    return count;
}

stl::sys::vector<AchData*> Achieve::getAchieveList() const
{
    stl::sys::vector<AchData*> list;
    list.reserve(mAchievements.size());
    for (const auto& entry : mAchievements) {
        list.push_back(entry.second);
    }
    // Records with equal ids keep the map's order, which is by API name.
    std::stable_sort(list.begin(), list.end(),
                     [](const AchData* a, const AchData* b) { return a->getId() < b->getId(); });
    return list;
}

// Deletes the replaced records too, so every pointer obtained from findAchieve, findStat or
// getAchieveList is invalid afterwards. What Steam holds is not changed.
void Achieve::clear()
{
    for (const auto& entry : mAchievements) {
        delete entry.second;
    }
    for (AchData* record : mReplacedAchievements) {
        delete record;
    }
    for (const auto& entry : mStats) {
        delete entry.second;
    }
    for (AchStat* record : mReplacedStats) {
        delete record;
    }
    mAchievements.clear();
    mReplacedAchievements.clear();
    mStats.clear();
    mReplacedStats.clear();
}

void Achieve::findLeaderboard(u8 kind)
{
    // The name table has one entry, so any kind from 1 up is ignored.
    if (!mUseSteam || !mpUserStats || kind >= std::size(kLeaderboardNames)) {
        return;
    }
    // Set drops an earlier pending search before it registers this one.
    mLeaderboardSearch.Set(mpUserStats->FindLeaderboard(kLeaderboardNames[kind]), this, &Achieve::onFindLeaderboard);
}

void Achieve::onFindLeaderboard(LeaderboardFindResult_t* result, bool ioFailure)
{
    // A failed search leaves mLeaderboard as it was: the handle of an earlier successful search,
    // or 0 if there was none.
    if (result && result->m_bLeaderboardFound && !ioFailure) {
        mLeaderboard = result->m_hSteamLeaderboard;
        return;
    }
    std::fputs("Leaderboard could not be found\n", stderr);
}

void Achieve::uploadScore(s32 score)
{
    // Needs the handle that onFindLeaderboard stores, so the search result must have arrived
    // first. With the keep-best method a score worse than the player's present entry does not
    // replace it. No call result is registered, so the outcome is not reported back.
    if (mUseSteam && mpUserStats) {
        mpUserStats->UploadLeaderboardScore(mLeaderboard, k_ELeaderboardUploadScoreMethodKeepBest, score, nullptr, 0);
    }
}

} // namespace Orb
