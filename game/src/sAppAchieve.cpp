/*
 * Builds the achievement table from JSON and converts it to and from a fixed array of names and
 * unlock times. AppAchieve_Create must come before AppAchieve_LoadJson, which returns at once
 * without a table. Loading walks groups, API names and records, adds one achievement for each
 * valid record, and finally applies the stored unlock times to the achievements it can find by
 * name.
 */
#include "sAppAchieve.h"

#include "Core/OrbMemory.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbJsonUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

AppAchieve* AppAchieve::mpInstance = nullptr;

namespace {

constexpr const char* kDefinitions = "data/param/Achieve.json";

std::string Text(const picojson::object& record, const char* key)
{
    // Null is tested apart because to_str would turn it into the word "null". Numbers are
    // converted too, so an Id of 12 and an Id of "12" read the same.
    const auto found = record.find(key);
    return found == record.end() || found->second.is<picojson::null>() ? std::string() : found->second.to_str();
}

bool IsTrue(const picojson::object& record, const char* key)
{
    // A missing key is false, a number is true unless it is 0, and a string is true when it has
    // any characters, so even "false" in quotes counts as true.
    const auto found = record.find(key);
    if (found == record.end()) {
        return false;
    }
    const Orb::Json::value& value = found->second;
    if (value.is<bool>()) {
        return value.get<bool>();
    }
    if (value.is<double>()) {
        return value.get<double>() != 0.0;
    }
    return value.is<std::string>() && !value.get<std::string>().empty();
}

bool IsTimeSet(const SYSTEMTIME& time)
{
    // A time with every byte zero stands for "not achieved" in the output slots.
    static const SYSTEMTIME kNone{};
    return std::memcmp(&time, &kNone, sizeof(time)) != 0;
}

void AddRecord(AppAchieve* table, const std::string& apiName, const picojson::object& record)
{
    // A missing or non-numeric Id gives 0.
    const u16 id = static_cast<u16>(std::atoi(Text(record, "Id").c_str()));
    const std::string statName = Text(record, "StatName");
    const std::string intMax = Text(record, "StatIMax");
    const std::string floatMax = Text(record, "StatFMax");
    Orb::AchData* data = nullptr;
    Orb::AchStat* stat = nullptr;
    // Several achievements may name the same statistic; only the first one to do so creates it.
    const bool newStat = !statName.empty() && !table->findStat(statName);
    // The maximum decides the kind: StatIMax gives an integer achievement and wins over StatFMax,
    // which gives a float one. With neither, the achievement is a plain one and no statistic is
    // created, even if StatName is set.
    if (!intMax.empty()) {
        data = new Orb::AchDataI(std::atoi(intMax.c_str()), id, apiName, statName);
        stat = newStat ? new Orb::AchStatI(statName) : nullptr;
    } else if (!floatMax.empty()) {
        data = new Orb::AchDataF(static_cast<f32>(std::atof(floatMax.c_str())), id, apiName, statName);
        stat = newStat ? new Orb::AchStatF(statName) : nullptr;
    } else {
        data = new Orb::AchData(id, apiName, statName);
    }
    if (stat) {
        table->addStat(stat);
    }
    data->setNames(Text(record, "NameJp"), Text(record, "NameEn"));
    data->setComments(Text(record, "CommentJp"), Text(record, "CommentEn"));
    data->setSecret(IsTrue(record, "Secret"));
    table->addAchieve(data);
}

} // namespace

AppAchieve::AppAchieve(bool steamOk) : Orb::Achieve(steamOk), mOutput{}
{
    // One table at a time: the constructor registers the object and the destructor clears the
    // pointer again.
    ORB_ASSERT(!mpInstance && "既にインスタンスが生成されています");
    mpInstance = this;
}

AppAchieve::~AppAchieve()
{
    ORB_ASSERT(mpInstance && "インスタンスが生成されていないか、破棄されています");
    mpInstance = nullptr;
}

void* AppAchieve::operator new(std::size_t size)
{
    void* p = Orb::Memory::Allocater::Malloc(static_cast<u32>(size), Orb::Memory::AREA_TYPE_APP);
    // This form of operator new must not return null, since the constructor would then run on a
    // null pointer.
    if (!p) {
        throw std::bad_alloc();
    }
    return p;
}

void AppAchieve::operator delete(void* p)
{
    // Has to name the same memory area as operator new.
    Orb::Memory::Allocater::Free(p, Orb::Memory::AREA_TYPE_APP);
}

void AppAchieve::createOutput(OutputSlot* table) const
{
    // Clearing everything leaves unused slots without a name and locked achievements without a
    // time, which restoreOutput skips.
    std::memset(table, 0, sizeof(OutputSlot) * OUTPUT_SLOTS);
    // A copy is sorted, so the table's own order does not change.
    stl::sys::vector<Orb::AchData*> list = getAchieveList();
    std::sort(list.begin(), list.end(),
              [](const Orb::AchData* a, const Orb::AchData* b) { return a->getApiName() < b->getApiName(); });
    u32 slot = 0;
    for (const Orb::AchData* data : list) {
        if (slot == OUTPUT_SLOTS) {
            Orb::Logger::Warning("AppAchieve::createOutput: 実績最大数オーバー");
            return;
        }
        // A name of 32 or more bytes fills the field without a terminator, so readers must bound
        // its length as restoreOutput does.
        std::strncpy(table[slot].name, data->getApiName().c_str(), sizeof(table[slot].name));
        if (data->isAchieved()) {
            table[slot].time = data->getUnlockTime();
        }
        ++slot;
    }
}

void AppAchieve::restoreOutput(const OutputSlot* table)
{
    for (u32 slot = 0; slot < OUTPUT_SLOTS; ++slot) {
        if (!IsTimeSet(table[slot].time)) {
            continue;
        }
        const std::string name(table[slot].name, strnlen(table[slot].name, sizeof(table[slot].name)));
        // Names no longer among the definitions are passed over.
        if (Orb::AchData* data = findAchieve(name)) {
            data->unlock();
            // Set after unlock so that the stored time is the one that remains.
            data->setUnlockTime(table[slot].time);
        }
    }
}

void AppAchieve_Create(bool steamOk)
{
    // The pointer is not lost: the constructor stores it in mpInstance, and AppAchieve_Destroy
    // deletes it from there.
    new AppAchieve(steamOk);
}

void AppAchieve_Destroy()
{
    delete AppAchieve::mpInstance;
}

AppAchieve* AppAchieve_Get()
{
    return AppAchieve::mpInstance;
}

void AppAchieve_LoadJson()
{
    AppAchieve* table = AppAchieve::mpInstance;
    if (!table) {
        return;
    }
    Orb::JsonUtil document(kDefinitions);
    for (const Orb::Json::value& group : document.getArray("-")) {
        if (!group.is<picojson::object>()) {
            Orb::Logger::Warning("AppAchieve_LoadJson: 定義がオブジェクトではありません [%s]", kDefinitions);
            continue;
        }
        for (const auto& [apiName, records] : group.get<picojson::object>()) {
            if (!records.is<picojson::array>()) {
                Orb::Logger::Warning("AppAchieve_LoadJson: 定義が配列ではありません [%s]", apiName.c_str());
                continue;
            }
            for (const Orb::Json::value& record : records.get<picojson::array>()) {
                if (!record.is<picojson::object>()) {
                    Orb::Logger::Warning("AppAchieve_LoadJson: 定義がオブジェクトではありません [%s]", apiName.c_str());
                    continue;
                }
                AddRecord(table, apiName, record.get<picojson::object>());
            }
        }
    }
    // Must follow the loop, since restoring looks achievements up by name and finds only those
    // already added.
    table->restoreOutput(table->getOutput());
}
