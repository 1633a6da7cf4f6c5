/*
 * Loads, repairs and saves the settings and the ranking tables in the user's folder. SaveData_Load
 * reads the config first and the ranking second, because a ranking conversion sets a flag in
 * GameConfig; both loaders report through one LoadState whether a backup and a save must follow.
 * Before defaults replace an unusable file that holds data, the code tries to copy or move it to a
 * free name, and if a move fails a session flag makes SaveData_Save leave that file alone. Writes
 * go to a temporary file that then replaces the old one.
 */
#include "SaveData.h"

#include "Application.h"
#include "Debug/OrbDebugHelp.h"
#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "port/crash.h"
#include "port/file.h"
#include "port/os.h"

#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

ConfigRecord GameConfig;
RankingData GameRanking;

namespace {

constexpr const char* kConfigFile = "DATA/config.dat";
constexpr const char* kRankingFile = "DATA/ranking.dat";
// Suffix of the copy kept of a file that could not be used as it was.
constexpr const char* kDamagedSuffix = ".bad";
// Bounds the search in ToFreeBadName; when all these names are taken, nothing more is kept.
constexpr int kMaxDamagedCopies = 99;

// Files found unreadable at load: left where they are and not written over
// until the next start.
bool s_keepConfig = false;
bool s_keepRanking = false;

// What loading found out about the two files.
struct LoadState {
    // Set when defaults, an upgrade or a conversion changed what is in memory. One flag serves
    // both files, as SaveData_Save writes both.
    bool save = false;
    // Asks for a copy of the config file before the save; a ranking conversion sets it too.
    bool backup = false;
    // The version found in the file, taken before Upgrade changes it, because it names the backup
    // copy.
    u32 oldVersion = 0;
};

// The engine's English flag, or the user's locale before the engine exists.
u32 EnglishFlag()
{
    if (const Orb::System* system = Orb::System::mpInstance) {
        return system->mLanguage;
    }
    return GetUserDefaultLCID() != LCID_JAPANESE ? 1 : 0;
}

// Multiplies the parts of the local time, wrapping at 32 bits. Milliseconds, seconds, minutes and
// hours can be 0 and so get 1 added; at midnight exactly the id is day * month * year.
u32 MakeInstallId()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    u32 id = now.wMilliseconds + 1u;
    id *= now.wSecond + 1u;
    id *= now.wMinute + 1u;
    id *= now.wHour + 1u;
    id *= now.wDay;
    id *= now.wMonth;
    id *= now.wYear;
    return id;
}

void SetDefaults(ConfigRecord* config)
{
    // Every field not named below starts at 0, so a field added to the record defaults to 0 unless
    // it is set here.
    std::memset(config, 0, sizeof(*config));
    config->version = CONFIG_VERSION;
    config->installId = MakeInstallId();
    config->flags = CONFIG_FLAG_NEW;
    const u8 buttons[CONFIG_ACTION_COUNT] = {4, 5, 4, 5, 6, 7, 8, 0};
    std::memcpy(config->buttons, buttons, sizeof(buttons));
    config->resolution = 2;
    config->musicVolume = 0.8f;
    config->seVolume = 0.85f;
    config->reserved36 = 2;
    config->quality = 2;
    config->optionFlags = CONFIG_OPTION_PORTRAITS;
    config->reserved120 = 2;
    config->credits = 2;
    config->initialShields = 2;
    config->maxInitialShields = 2;
    config->language = EnglishFlag();
    config->vibration = 1;
}

// A version 103 or older keeps its flags, buttons, name and statistics; the
// rest is set anew.
void Upgrade(ConfigRecord* config)
{
    Orb::Logger::Log("Config バージョンアップ : %d → %d\n", static_cast<int>(config->version),
                     static_cast<int>(CONFIG_VERSION));
    config->flags |= CONFIG_FLAG_NEW;
    config->musicVolume = 0.8f;
    config->seVolume = 0.85f;
    config->version = CONFIG_VERSION;
    config->resolution = 2;
    u8* bytes = reinterpret_cast<u8*>(config);
    // Clears from antialias up to, but not including, vibration, so the range follows the order of
    // the fields in ConfigRecord: moving or inserting a field changes what an upgrade wipes. The
    // language is set after this so that the clear cannot undo it.
    std::memset(bytes + offsetof(ConfigRecord, antialias), 0,
                offsetof(ConfigRecord, vibration) - offsetof(ConfigRecord, antialias));
    config->language = EnglishFlag();
}

// Both ends are allowed; NaN and the infinities are not.
bool IsVolume(f32 value)
{
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

// Fields that other code uses as table indices or counts get their default
// back when the file holds a value outside their range. True when any did.
bool RepairConfig(ConfigRecord* config)
{
    ConfigRecord defaults;
    SetDefaults(&defaults);
    bool repaired = false;
    // limit is the largest value still allowed, not a count. A bad value is logged before it is
    // replaced, so the log shows what the file held.
    const auto check = [&repaired](const char* name, u32& field, u32 limit, u32 fallback) {
        if (field > limit) {
            Orb::Logger::Warning("SaveData_Load: コンフィグの値が不正なので初期値に戻します : %s = %u", name, field);
            field = fallback;
            repaired = true;
        }
    };
    for (u32 i = 0; i < CONFIG_ACTION_COUNT; ++i) {
        // check takes a u32 by reference and the buttons are bytes, so each goes through a local
        // and is written back.
        u32 button = config->buttons[i];
        check("buttons", button, 19, defaults.buttons[i]);
        config->buttons[i] = static_cast<u8>(button);
    }
    check("resolution", config->resolution, 4, defaults.resolution);
    check("quality", config->quality, 2, defaults.quality);
    check("furthestStage", config->furthestStage, 6, defaults.furthestStage);
    check("credits", config->credits, 99, defaults.credits);
    check("maxInitialShields", config->maxInitialShields, 9, defaults.maxInitialShields);
    // The maximum must be repaired first, because it is the limit here. With a maximum of 1 and 5
    // initial shields, the fallback is the smaller of 2 and 1, so the result stays within the
    // maximum.
    check("initialShields", config->initialShields, config->maxInitialShields,
          std::min(defaults.initialShields, config->maxInitialShields));
    check("refillStep", config->refillStep, 4, defaults.refillStep);
    check("antialias", config->antialias, 5, defaults.antialias);
    check("language", config->language, 1, defaults.language);
    check("cutsceneType", config->cutsceneType, 1, defaults.cutsceneType);
    check("fighterType", config->fighterType, 2, defaults.fighterType);
    for (f32* volume : {&config->musicVolume, &config->seVolume}) {
        if (!IsVolume(*volume)) {
            Orb::Logger::Warning("SaveData_Load: コンフィグの音量が不正なので初期値に戻します : %f",
                                 static_cast<double>(*volume));
            *volume = volume == &config->musicVolume ? defaults.musicVolume : defaults.seVolume;
            repaired = true;
        }
    }
    return repaired;
}

// The first of "<path>.bad", "<path>.bad2", ... that `take` manages to make:
// an earlier copy is never overwritten.
template <class Take>
bool ToFreeBadName(const std::string& path, std::string* made, Take take)
{
    // take must create the given name, or fail with EEXIST when it is taken; only that error moves
    // on to the next number. Any other error, such as a full disk, would most likely hit the next
    // name too, so the search ends.
    for (int number = 1; number <= kMaxDamagedCopies; ++number) {
        const std::string name = path + kDamagedSuffix + (number > 1 ? std::to_string(number) : std::string());
        // Clears an error left by an earlier call, so the test below judges this attempt alone.
        SetLastError(0);
        if (take(name)) {
            *made = name;
            return true;
        }
        if (GetLastError() != EEXIST) {
            return false;
        }
    }
    return false;
}

// Keeps what could not be used as it was, so saving defaults over it loses
// nothing.
void KeepDamaged(const std::string& path)
{
    std::string copy;
    // TRUE makes the copy fail on an existing name, which is what sends ToFreeBadName to the next
    // number.
    if (ToFreeBadName(path, &copy,
                      [&](const std::string& name) { return CopyFileA(path.c_str(), name.c_str(), TRUE) != FALSE; })) {
        Orb::Logger::Warning("SaveData_Load: 元のファイルを残しました [%s]", copy.c_str());
    } else {
        Orb::DebugHelp::PrintLastError();
        Orb::Logger::Warning("SaveData_Load: 元のファイルを残せませんでした [%s%s]", path.c_str(), kDamagedSuffix);
    }
}

// A file that is there but cannot be read may still hold the player's
// data: it is moved aside so the defaults can be saved, or, when even that
// fails, left alone and never saved over in this session.
void SetAsideUnreadable(const std::string& path, bool* keep)
{
    std::string aside;
    if (ToFreeBadName(path, &aside, [&](const std::string& name) {
            // Without MOVEFILE_REPLACE_EXISTING the move does not overwrite an earlier copy.
            return MoveFileExA(path.c_str(), name.c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
        })) {
        Orb::Logger::Warning("SaveData_Load: 読めないファイルを別名で残しました [%s] → [%s]", path.c_str(),
                             aside.c_str());
        // keep stays false here: the original name is free again and the defaults may be saved
        // under it.
        return;
    }
    Orb::DebugHelp::PrintLastError();
    Orb::Logger::Warning("SaveData_Load: 読めないファイルをそのまま残し、今回は保存しません [%s]", path.c_str());
    *keep = true;
}

enum class FileState { Missing, Readable, Unreadable };

// Opens the file to learn whether it exists and how large it is.
FileState Probe(const std::string& path, u32* size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Only a file that does not exist counts as missing. Any other failure means there may be
        // data to keep, so the caller must not treat it as a first start.
        if (GetLastError() == ENOENT) {
            return FileState::Missing;
        }
        Orb::DebugHelp::PrintLastError();
        Orb::Logger::Warning("SaveData_Load: ファイルが開けません [%s]", path.c_str());
        return FileState::Unreadable;
    }
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // Closed before the caller reads the file, since LockedFile_Read opens it again and both ask
    // for no sharing.
    CloseHandle(file);
    *size = (low == INVALID_FILE_SIZE || high != 0) ? INVALID_FILE_SIZE : low;
    return FileState::Readable;
}

void LoadConfig(const std::string& path, LoadState* state)
{
    u32 size = 0;
    // Read into a local record, so GameConfig is not touched until the file is known to be long
    // enough.
    ConfigRecord read{};
    u32 got = 0;
    const FileState found = Probe(path, &size);
    if (found == FileState::Readable && !LockedFile_Read(path.c_str(), &read, sizeof(read), &got)) {
        Orb::DebugHelp::PrintLastError();
        Orb::Logger::Warning("SaveData_Load: ファイルが読めません [%s]", path.c_str());
        SetAsideUnreadable(path, &s_keepConfig);
        SetDefaults(&GameConfig);
        state->save = true;
        return;
    }
    if (found != FileState::Readable) {
        if (found == FileState::Unreadable) {
            SetAsideUnreadable(path, &s_keepConfig);
        }
        SetDefaults(&GameConfig);
        state->save = true;
        return;
    }
    // got can be smaller than the record but never larger, as the read stops at the buffer's size;
    // a file that is too long shows only in the size from Probe.
    if (got < sizeof(ConfigRecord)) {
        Orb::Logger::Warning("SaveData_Load: コンフィグファイルが短すぎます(%uバイト)。初期設定で作り直します [%s]", got,
                             path.c_str());
        // An empty file has nothing worth keeping.
        if (got > 0) {
            KeepDamaged(path);
        }
        SetDefaults(&GameConfig);
        state->save = true;
        return;
    }
    // Stops a file that is both too long and out of range from being copied twice.
    bool kept = false;
    if (size > sizeof(ConfigRecord)) {
        Orb::Logger::Warning("SaveData_Load: コンフィグファイルが長すぎます(%uバイト)。先頭の%uバイトを使います [%s]", size,
                             static_cast<u32>(sizeof(ConfigRecord)), path.c_str());
        KeepDamaged(path);
        kept = true;
    }
    GameConfig = read;
    state->oldVersion = GameConfig.version;
    // Upgrading comes before the repair, so the values it carries over are checked as well.
    if (GameConfig.version <= CONFIG_LAST_OLD_VERSION) {
        Upgrade(&GameConfig);
        state->save = true;
        state->backup = true;
    }
    if (RepairConfig(&GameConfig) && !kept) {
        KeepDamaged(path);
    }
}

// A ranking file of an older size: its two tables become the first bytes of
// tables 0 and 1.
void ConvertRanking(const std::string& path, const std::vector<u8>& old, u32 tableSize, int oldVersion,
                    LoadState* state)
{
    // Whatever the old tables do not cover stays zero: the rest of a shorter table, and all tables
    // after the first two.
    std::memset(&GameRanking, 0, sizeof(GameRanking));
    for (u32 table = 0; table < 2; ++table) {
        // The old tables lie one after the other, so table 1 starts at tableSize. The buffer must
        // hold 2 * tableSize bytes; the caller ensures this by matching the file size to the
        // version first.
        std::memcpy(&GameRanking.tables[table], old.data() + table * tableSize, tableSize);
    }
    Orb::Logger::Log("Ranking バージョンアップ : %d → 3\n", oldVersion);
    // The old file is kept too: converting it is not undone by anything.
    const std::string copy = path + FormatString("_%d", oldVersion);
    // FALSE lets the copy replace an earlier one of the same version. A failed copy is logged and
    // the conversion goes on.
    if (!CopyFileA(path.c_str(), copy.c_str(), FALSE)) {
        Orb::DebugHelp::PrintLastError();
        Orb::Logger::Warning("SaveData_Load: ランキングデータがバックアップできませんでした。");
    }
    // Needs GameConfig to be loaded already; loading the config afterwards would overwrite this
    // flag.
    GameConfig.optionFlags |= CONFIG_OPTION_RANKING_CONVERTED;
    state->save = true;
    state->backup = true;
}

void LoadRanking(const std::string& path, LoadState* state)
{
    // A missing or unreadable file therefore leaves an empty ranking.
    std::memset(&GameRanking, 0, sizeof(GameRanking));
    u32 size = 0;
    const FileState found = Probe(path, &size);
    if (found != FileState::Readable) {
        if (found == FileState::Unreadable) {
            SetAsideUnreadable(path, &s_keepRanking);
        }
        state->save = true;
        return;
    }
    // The ranking's version is told by the file size alone, so the three sizes must differ. A size
    // Probe could not give matches none of them, and the buffer below is never allocated from an
    // unknown size.
    const bool known = size == RANKING_V1_FILE_SIZE || size == RANKING_V2_FILE_SIZE || size == sizeof(RankingData);
    bool loaded = false;
    if (known) {
        std::vector<u8> bytes(size);
        u32 got = 0;
        if (!LockedFile_Read(path.c_str(), bytes.data(), size, &got)) {
            Orb::DebugHelp::PrintLastError();
            Orb::Logger::Warning("SaveData_Load: ファイルが読めません [%s]", path.c_str());
            SetAsideUnreadable(path, &s_keepRanking);
            state->save = true;
            return;
        }
        // A file that shrank since it was measured is treated as damaged.
        loaded = got == size;
        if (loaded && size == RANKING_V1_FILE_SIZE) {
            ConvertRanking(path, bytes, RANKING_V1_TABLE_SIZE, 1, state);
        } else if (loaded && size == RANKING_V2_FILE_SIZE) {
            ConvertRanking(path, bytes, sizeof(RankingTable), 2, state);
        } else if (loaded) {
            std::memcpy(&GameRanking, bytes.data(), sizeof(GameRanking));
        }
    }
    if (!loaded) {
        Orb::Logger::Warning("SaveData_Load: ランキングファイルが読めないか大きさが不正です(%uバイト)。空のランキングで作り直します [%s]",
                             size, path.c_str());
        if (size > 0) {
            // Copied while the damaged file is still in place; the save that follows replaces it.
            KeepDamaged(path);
        }
        std::memset(&GameRanking, 0, sizeof(GameRanking));
        state->save = true;
    }
}

// Every name must end within its 16 bytes.
void TerminateNames()
{
    // The names come straight from the files, where the last byte can be anything. A name that
    // fills all its bytes loses the last one.
    GameConfig.playerName[PLAYER_NAME_SIZE - 1] = '\0';
    for (RankingTable& table : GameRanking.tables) {
        for (auto& group : table.groups) {
            for (RankingEntry& entry : group) {
                entry.ranked.name[PLAYER_NAME_SIZE - 1] = '\0';
                for (ScoreRecord& record : entry.records) {
                    record.name[PLAYER_NAME_SIZE - 1] = '\0';
                }
            }
        }
    }
}

} // namespace

// The folder ends in a slash so that callers can append to it directly. On failure it is empty,
// which makes the paths built from it relative to the current directory.
bool SaveData_GetUserFolder(std::string* folder)
{
    char appData[MAX_PATH] = {};
    if (!SHGetSpecialFolderPathA(nullptr, appData, CSIDL_APPDATA, TRUE)) {
        Orb::Logger::Warning("ユーザーフォルダ取得失敗");
        folder->clear();
        return false;
    }
    *folder = std::string(appData) + "/" + ProductName + "/";
    return true;
}

void SaveData_Load()
{
    std::string folder;
    SaveData_GetUserFolder(&folder);
    const std::string configPath = folder + kConfigFile;
    const std::string rankingPath = folder + kRankingFile;

    // Reset before the loaders run, as they only ever set these flags.
    s_keepConfig = false;
    s_keepRanking = false;
    LoadState state;
    LoadConfig(configPath, &state);
    LoadRanking(rankingPath, &state);
    TerminateNames();

    if (state.backup) {
        const std::string copy = configPath + FormatString("_%d", static_cast<int>(state.oldVersion));
        // Must run before the save below, while the file still holds the old version's data.
        // Version 103 gives a copy ending in "_103".
        if (!CopyFileA(configPath.c_str(), copy.c_str(), FALSE)) {
            Orb::DebugHelp::PrintLastError();
            Orb::Logger::Warning("コンフィグデータがバックアップできませんでした。");
        }
    }
    if (state.save) {
        SaveData_Save(&GameConfig, false);
    }
}

// Writes the given config record, but always the global ranking. Returns true only when both files
// were written, so a file being kept from overwriting makes the result false.
bool SaveData_Save(ConfigRecord* record, bool clearNewFlag)
{
    if (clearNewFlag) {
        // Changes the caller's record, and the change stays even if writing fails.
        record->flags &= ~CONFIG_FLAG_NEW;
    }
    std::string folder;
    SaveData_GetUserFolder(&folder);
    SHCreateDirectoryExA(nullptr, (folder + "DATA/").c_str(), nullptr);
    // A file kept because it could not be read is not saved over: the
    // session's values are lost instead of the player's.
    const bool config = !s_keepConfig && LockedFile_Write((folder + kConfigFile).c_str(), record, sizeof(*record));
    // Written whether or not the config succeeded, so trouble with one file does not cost the
    // other.
    const bool ranking =
        !s_keepRanking && LockedFile_Write((folder + kRankingFile).c_str(), &GameRanking, sizeof(GameRanking));
    return config && ranking;
}

// Until the final move the file at path is untouched, so a failure part way leaves the previous
// version in place. The temporary file lies beside it, which keeps the move within one folder.
bool LockedFile_Write(const char* path, const void* data, u32 size)
{
    const std::string temporary = std::string(path) + ".tmp";
    HANDLE file =
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        Orb::DebugHelp::PrintLastError();
        Orb::Logger::Warning("LockedFile_Write: ファイルが作れません [%s]", temporary.c_str());
        return false;
    }
    bool written = false;
    if (LockFile(file, 0, 0, size, 0)) {
        DWORD count = 0;
        // A short write counts as a failure, and the data is flushed before the move can put it in
        // the old file's place.
        written = WriteFile(file, data, size, &count, nullptr) && count == size && FlushFileBuffers(file);
        UnlockFile(file, 0, 0, size, 0);
    }
    // The handle has to be closed before the move, because the file was opened without sharing. A
    // failed close also rejects the file.
    const bool closed = CloseHandle(file);
    if (written && closed && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    // Reported before DeleteFileA, which could replace the last error with its own.
    Orb::DebugHelp::PrintLastError();
    Orb::Logger::Warning("LockedFile_Write: 書き込みに失敗しました [%s]", path);
    DeleteFileA(temporary.c_str());
    return false;
}

// Reads at most capacity bytes from the start of the file: 100 bytes with a capacity of 64 give
// 64. A shorter file is still a success, so callers must compare bytesRead with what they need.
// bytesRead may be null, and is 0 when the file cannot be opened.
bool LockedFile_Read(const char* path, void* buffer, u32 capacity, u32* bytesRead)
{
    if (bytesRead) {
        *bytesRead = 0;
    }
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    // A failed size query returns the largest DWORD, so count then falls back to capacity and
    // never exceeds the buffer.
    const DWORD count = size < capacity ? size : capacity;
    DWORD got = 0;
    LockFile(file, 0, 0, count, 0);
    const bool read = ReadFile(file, buffer, count, &got, nullptr);
    UnlockFile(file, 0, 0, count, 0);
    CloseHandle(file);
    if (bytesRead) {
        *bytesRead = got;
    }
    return read;
}
