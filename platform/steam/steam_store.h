// The local store behind the Steam stand-in, and its file.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace steam {

struct Stat {
    bool isFloat = false;
    std::int32_t intValue = 0;
    float floatValue = 0.0f;
};

struct Achievement {
    bool achieved = false;
    std::int64_t unlockTime = 0; // seconds since 1970
};

struct Leaderboard {
    std::string name;
    bool hasScore = false;
    std::int32_t score = 0;
};

struct Store {
    std::map<std::string, Stat> stats;
    std::map<std::string, Achievement> achievements;
    std::vector<Leaderboard> leaderboards; // a leaderboard's handle is its index + 1
};

// A name the file can hold: 1 to 128 characters, no blanks or controls.
bool IsValidName(const char* name);

// "<user folder>/SteamStore.txt"; empty when there is no user folder.
std::string StorePath();
// Reads the file into `store`; a missing file is an empty store. False, with
// the store left empty, when the file cannot be read or is damaged.
bool LoadStore(const std::string& path, Store* store);
// Replaces the file in one step, so a failed write leaves the old one.
bool SaveStore(const std::string& path, const Store& store);

} // namespace steam
