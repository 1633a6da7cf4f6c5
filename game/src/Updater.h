// The update check, a facility the game keeps but never starts: it reads an
// update description over HTTP, offers the newest version above this one
// and opens its web page. Downloaded programs are never started, since the
// engine has no way to verify them.
#pragma once

#include <string>

constexpr int UPDATER_VERSION = 208;

struct UpdaterState {
    bool valid; // an update was chosen
    std::string file; // address of the update program, "null" when none
    std::string web; // address of the page about it, "null" when none
};

extern UpdaterState Updater;

// The address of the update description: LUMIVEX_UPDATE_URL, empty (the
// check off) unless set.
std::string Updater_GetDescriptionAddress();
// True when the player chose an update (or it is forced). An empty address
// asks nothing.
bool Updater_Check(const char* address);
// Opens the chosen update's page; true only when an update program was
// downloaded and started, which the engine refuses.
bool Updater_Run();
// UTF-8 to the game's code page 932; empty when the text is not UTF-8.
std::string Utf8ToAnsi(const std::string& text);
