#include "IO/OrbJsonUtil.h"

#include "Debug/OrbLogger.h"

namespace Orb {

namespace {

const Json::array& EmptyArray()
{
    static const Json::array empty;
    return empty;
}

} // namespace

JsonUtil::JsonUtil(const std::string& path)
    : mhFile(IO::FileManager::INVALID_HANDLE), mOwnsFile(false), mpText(nullptr), mSize(0)
{
    const Path filePath(path);
    if (IO::FileManager::IsExist(filePath)) {
        mhFile = IO::FileManager::GetHandle(filePath);
    } else {
        mhFile = IO::FileManager::Load(filePath, true);
        mOwnsFile = mhFile != IO::FileManager::INVALID_HANDLE;
    }
    if (mhFile != IO::FileManager::INVALID_HANDLE) {
        mpText = reinterpret_cast<const char*>(IO::FileManager::GetAdress(mhFile));
        mSize = IO::FileManager::GetSize(mhFile);
    }
}

JsonUtil::JsonUtil(IO::FileHandle handle)
    : mhFile(handle), mOwnsFile(false), mpText(nullptr), mSize(0)
{
    if (mhFile != IO::FileManager::INVALID_HANDLE) {
        mpText = reinterpret_cast<const char*>(IO::FileManager::GetAdress(mhFile));
        mSize = IO::FileManager::GetSize(mhFile);
    }
}

JsonUtil::~JsonUtil()
{
    if (mOwnsFile) {
        IO::FileManager::ReleaseHandle(mhFile);
    }
}

bool JsonUtil::Parse()
{
    mValue = Json::value();
    // A missing or broken document is data to report, never a reason to stop the game.
    if (mhFile == IO::FileManager::INVALID_HANDLE || !mpText) {
        Logger::Warning("Json未初期化");
        return false;
    }
    std::string error;
    picojson::parse(mValue, mpText, mpText + mSize, &error);
    if (!error.empty()) {
        Logger::Warning("Jsonパースエラー : %s", error.c_str());
        mValue = Json::value();
        return false;
    }
    return true;
}

const Json::value* JsonUtil::Member(const std::string& key)
{
    if (!Parse() || !mValue.is<picojson::object>()) {
        return nullptr;
    }
    const picojson::object& root = mValue.get<picojson::object>();
    const auto found = root.find(key);
    return found == root.end() ? nullptr : &found->second;
}

const Json::array& JsonUtil::getArray(const std::string& key)
{
    const Json::value* member = Member(key);
    if (!member || !member->is<Json::array>()) {
        return EmptyArray();
    }
    return member->get<Json::array>();
}

bool JsonUtil::isObj(const std::string& key)
{
    const Json::value* member = Member(key);
    return member && member->is<Json::array>();
}

void JsonUtil::loadFiles(const std::string& path, const std::string& key, bool sync)
{
    JsonUtil document(path);
    const Json::array entries = document.getArray(key);
    for (const Json::value& entry : entries) {
        if (entry.is<picojson::object>() && entry.contains("-")) {
            IO::FileManager::Load(Path("data/" + entry.get("-").to_str()), sync);
        }
    }
}

void JsonUtil::releaseFiles(const std::string& path, const std::string& key)
{
    JsonUtil document(path);
    const Json::array entries = document.getArray(key);
    for (const Json::value& entry : entries) {
        if (entry.is<picojson::object>() && entry.contains("-")) {
            IO::FileManager::Release(Path("data/" + entry.get("-").to_str()));
        }
    }
}

} // namespace Orb
