/*
 * Checks for a newer version and acts on the player's choice in two calls that share the global
 * Updater. Updater_Check fetches a JSON description, picks the newest entry above this version,
 * asks the player and stores the chosen addresses. Updater_Run then reads those addresses, so it
 * does nothing useful until a check has returned true.
 */
#include "Updater.h"

#include "Application.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbHttpRequest.h"
#include "port/os.h"
#include "port/text.h"

#include <cstdlib>
#include <filesystem>

// The word "null" marks a missing address, and Updater_Run compares against exactly that text.
UpdaterState Updater = {false, "null", "null"};

namespace {

std::string Text(const picojson::object& entry, const char* key)
{
    // A missing key and a value that is not a string both read as empty, so a version written as a
    // JSON number counts as 0 in Newest.
    const auto found = entry.find(key);
    return found == entry.end() || !found->second.is<std::string>() ? std::string() : found->second.get<std::string>();
}

// The entry with the highest version above ours, or null.
const picojson::object* Newest(const Orb::Json::value& description)
{
    if (!description.is<picojson::object>()) {
        return nullptr;
    }
    const picojson::object& root = description.get<picojson::object>();
    const auto list = root.find("UpdateInfo");
    if (list == root.end() || !list->second.is<picojson::array>()) {
        return nullptr;
    }
    // Points into the description, which has to outlive the result. With UPDATER_VERSION 208 and
    // entries "207", "212", "212", the first "212" wins, because the comparison is strict.
    const picojson::object* newest = nullptr;
    int newestVersion = UPDATER_VERSION;
    for (const Orb::Json::value& entry : list->second.get<picojson::array>()) {
        if (!entry.is<picojson::object>()) {
            continue;
        }
        const int version = std::atoi(Text(entry.get<picojson::object>(), "Version").c_str());
        if (version > newestVersion) {
            newestVersion = version;
            newest = &entry.get<picojson::object>();
        }
    }
    return newest;
}

std::string AddressOrNull(const std::string& address)
{
    return address.empty() ? "null" : address;
}

} // namespace

std::string Updater_GetDescriptionAddress()
{
    const char* address = std::getenv("LUMIVEX_UPDATE_URL");
    return address ? address : "";
}

bool Updater_Check(const char* address)
{
    // Cleared first, so a check that fails or is declined leaves no addresses from an earlier one.
    Updater = {false, "null", "null"};
    if (!address || !address[0]) {
        return false;
    }
    Orb::IO::HttpRequest request(ProductName);
    Orb::Json::value description;
    if (!request.GetJson(&description, address)) {
        return false;
    }
    const picojson::object* newest = Newest(description);
    if (!newest) {
        return false;
    }
    const std::string text = FormatString("%s[Ver.%d -> %s]\n\n%s", Utf8ToAnsi(Text(*newest, "Title")).c_str(),
                                          UPDATER_VERSION, Text(*newest, "Version").c_str(),
                                          Utf8ToAnsi(Text(*newest, "Comment")).c_str());
    // A forced update shows only an OK button, and its answer is not looked at.
    const bool forced = Text(*newest, "Type") == "force";
    const int answer = MessageBoxA(nullptr, text.c_str(), "Information",
                                   forced ? (MB_OK | MB_ICONINFORMATION) : (MB_YESNO | MB_ICONQUESTION));
    if (!forced && answer != IDYES) {
        return false;
    }
    Updater.valid = true;
    Updater.file = AddressOrNull(Text(*newest, "File"));
    Updater.web = AddressOrNull(Text(*newest, "Web"));
    Orb::Logger::Log("%s %s", Updater.file.c_str(), Updater.web.c_str());
    return true;
}

bool Updater_Run()
{
    if (Updater.web != "null") {
        Orb::IO::HttpRequest::Execute(Updater.web.c_str(), nullptr);
        Orb::Logger::Log("説明ページ開いてみる。");
    }
    if (Updater.file == "null") {
        return false;
    }
    // With an error code the call does not throw; the folder is quoted below so that spaces in it
    // stay in one argument.
    std::error_code error;
    const std::string here = std::filesystem::current_path(error).string();
    const std::string arguments = "/a\"" + here + "\" /f";
    Orb::IO::HttpRequest request(ProductName);
    if (!request.DownloadPatch(Updater.file.c_str(), arguments.c_str(), true)) {
        return false;
    }
    Orb::Logger::Log("ダウンロードできたので実行するよ。");
    return true;
}

std::string Utf8ToAnsi(const std::string& text)
{
    // Text that is not UTF-8 would come back changed.
    if (text.empty() || TEXT_ToUtf8(text.c_str()) != text) {
        return std::string();
    }
    return TEXT_Cp932FromUtf8(text.c_str());
}
