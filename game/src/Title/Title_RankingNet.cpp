/*
 * Talks to the ranking server over HTTP in both directions, on behalf of the high-score screen. An
 * upload takes the best merged local entry, turns it into a sorted key/value map, signs that with
 * an MD5 over the values and posts it as one JSON line. A download parses a JSON array back into
 * RankingEntry records and copies ten of them into the Online globals, which the screen then
 * reads. Both directions build their addresses with Ranking_Url and do nothing on the network
 * while no host is set. A replay download also sets the title state up to leave for the game.
 */
#include "Title/Title_RankingNet.h"

#include "Application.h"
#include "Debug/OrbLogger.h"
#include "IO/OrbFile.h"
#include "IO/OrbHttpRequest.h"
#include "IO/OrbJsonUtil.h"
#include "KIV/KIV_ScreenFade.h"
#include "Main/Main_Score.h"
#include "SoundDS/OrbDSoundStream.h"
#include "System.h"
#include "Utility/OrbMD5.h"
#include "port/file.h"
#include "port/os.h"
#include "port/sysinfo.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

// Indexed by the RANKING_URL values. The document and score entries are only prefixes:
// Ranking_Download appends a name and ".json", Ranking_DownloadReplay an id and ".rep".
const char* const RankingUrlTable[RANKING_URL_COUNT] = {
    "/lumivex/ranking/upload.php", "/lumivex/ranking/data/ranking", "/lumivex/ranking/data/score/",
    "/lumivex/ranking/", "/works/lumivex/end.html",
};

SYSTEMTIME LastUploadTime;
RankingTable OnlineRankingTable;
s32 OnlineOwnRow = -1;
std::string OnlineRowLocale[ONLINE_PAGE_ROWS];
std::string OnlineRowId[ONLINE_PAGE_ROWS];
bool OnlineRowReplay[ONLINE_PAGE_ROWS];
s32 OnlineRowShield[ONLINE_PAGE_ROWS];
s32 OnlineRowFighter[ONLINE_PAGE_ROWS];

namespace {

constexpr const char* kVersion = "208";
constexpr const char* kFighterOverdrive = "Vexwing(Overdrive)";
constexpr const char* kFighterExtra = "Vexwing(Extra)";
// Indexed by the mode, 0 to 3, and placed between the document path and ".json": mode 0 asks for
// .../data/rankingNormal.json.
constexpr const char* kDocumentNames[4] = {"Normal", "OverDrive", "Extra", ""};
// Limits the ScoreStage keys in both directions, ScoreStage01 to ScoreStage07, and with them the
// index into records[], whose entry 0 is the whole run.
constexpr u32 kStageKeys = 7;

RankingClockFunc Clock = nullptr;

void Now(SYSTEMTIME* time)
{
    if (Clock) {
        Clock(time);
    } else {
        GetLocalTime(time);
    }
}

// ---- upload ----------------------------------------------------------------------------

// A second upload within 30 s in the same hour is held back; the calendar
// fields are compared as they stand.
bool RepostHeld(const SYSTEMTIME& now)
{
    // Within one hour a difference under 30 holds the upload, negative ones included, so a clock
    // set back also holds it. From 10:05:50 to 10:06:10 gives 60 - 40 = 20 and is held; from
    // 10:59:50 to 11:00:05 the hour differs and it passes. An all-zero last time never matches a
    // real year.
    const SYSTEMTIME& last = LastUploadTime;
    if (now.wYear != last.wYear || now.wMonth != last.wMonth || now.wDay != last.wDay || now.wHour != last.wHour) {
        return false;
    }
    const int seconds = (now.wMinute - last.wMinute) * 60 + (now.wSecond - last.wSecond);
    return seconds < 30;
}

// The format is applied to one byte at a time and may print three characters at most, since the
// buffer holds four with the terminator.
std::string Hex(const u8 digest[16], const char* format)
{
    std::string text;
    for (int i = 0; i < 16; ++i) {
        char part[4];
        std::snprintf(part, sizeof(part), format, digest[i]);
        text += part;
    }
    return text;
}

std::string CountryName()
{
    char name[128] = {};
    // A failed query gives an empty value, not a missing key, so the Locale member is in the
    // record either way.
    if (GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SCOUNTRY, name, sizeof(name)) <= 0) {
        return "";
    }
    return name;
}

using UploadRecord = std::map<std::string, std::string>;

UploadRecord BuildRecord(const RankingEntry& entry)
{
    UploadRecord record;
    // The date goes out as a plain integer time, but comes back in the ranking document as date
    // text, which ReadDate takes apart.
    record["CreateDate"] = FormatString("%lld", static_cast<long long>(Orb::IO::File::SystemTimeToTime(&entry.time)));
    // This numbering belongs to the upload. The row index that FighterOf gives on the way back
    // differs: FIGHTER1 is "2" here and 1 there.
    record["Fighter"] = (entry.flags & RANKING_ENTRY_FIGHTER1) ? "2" : (entry.flags & RANKING_ENTRY_FIGHTER2) ? "1" : "0";
    record["Locale"] = CountryName();
    // A name may fill its whole field without a terminator, so the length is bounded by the field
    // size.
    record["Name"] = std::string(entry.ranked.name, strnlen(entry.ranked.name, PLAYER_NAME_SIZE));
    // Play time is counted in frames at 60 a second and sent in whole seconds: 7265 frames become
    // "121".
    record["PlayTime"] = FormatString("%d", static_cast<int>(entry.framesPlayed / 60));
    record["Score"] = FormatString("%d", static_cast<int>(entry.ranked.score));
    // Only the number of keys is limited; "Stage" below still sends the count as stored.
    const u32 stages = entry.ranked.stagesPlayed < kStageKeys ? entry.ranked.stagesPlayed : kStageKeys;
    // Key n is stage n - 1, which follows the run in records[].
    for (u32 n = 1; n <= stages; ++n) {
        record[FormatString("ScoreStage%02u", n)] = FormatString("%d", static_cast<int>(entry.records[n].score));
    }
    record["Stage"] = FormatString("%d", static_cast<int>(entry.ranked.stagesPlayed));
    record["Version"] = kVersion;
    return record;
}

// MD5 of every value in key order, "Check" itself left out.
std::string CheckValue(const UploadRecord& record)
{
    // The digest depends on the map's sorted order: CreateDate, Fighter, Locale, Name, PlayTime,
    // Score, the ScoreStage keys, Stage, Version. Renaming a key can change its place and so the
    // digest, even with equal values.
    std::string values;
    for (const auto& [key, value] : record) {
        if (key != "Check") {
            values += value;
        }
    }
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const u8*>(values.data()), static_cast<u32>(values.size()));
    u8 digest[16];
    MD5Final(&context, digest);
    return Hex(digest, "%02x");
}

// The record as one JSON line. Names come from the entry alphabet, which
// holds no quote or backslash; anything else is escaped all the same so
// the line stays one JSON object.
std::string Quoted(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Writes the members in map order, all as strings, numbers too. "Check" sorts before "CreateDate",
// so it comes first in the line.
std::string RecordJson(const UploadRecord& record)
{
    std::string json = "{";
    bool first = true;
    for (const auto& [key, value] : record) {
        if (!first) {
            json += ",";
        }
        first = false;
        json += "\"" + Quoted(key) + "\":\"" + Quoted(value) + "\"";
    }
    return json + "}";
}

} // namespace

std::string Ranking_Url(int index)
{
    // The setting is read from the environment on each call. Callers test the result for empty()
    // before they start a request.
    const char* host = std::getenv("LUMIVEX_RANKING_HOST");
    if (index < 0 || index >= RANKING_URL_COUNT || !host || !host[0]) {
        return "";
    }
    return std::string("http://") + host + RankingUrlTable[index];
}

void Ranking_SetClock(RankingClockFunc clock)
{
    Clock = clock;
}

bool Ranking_Upload()
{
    RankingEntry merged[RANKING_GROUP_ENTRIES];
    Ranking_MergeGroup0(merged);
    // After the merge, entry 0 is the best run. If it is unused there is no local run to send, and
    // nothing goes out.
    const RankingEntry& best = merged[0];
    if (!(best.flags & RANKING_ENTRY_USED)) {
        return false;
    }
    // Taken before the requests, so the 30 seconds count from the start of an upload and not from
    // its end.
    SYSTEMTIME now {};
    Now(&now);
    if (RepostHeld(now)) {
        Orb::Logger::Log("連投防止");
        return false;
    }
    const std::string address = Ranking_Url(RANKING_URL_UPLOAD);
    if (address.empty()) {
        Orb::Logger::Warning("Ranking: no ranking host is set (LUMIVEX_RANKING_HOST)");
        Orb::Logger::Log("ランキング登録エラー");
        return false;
    }
    Orb::IO::HttpRequest http("");

    std::string folder;
    SaveData_GetUserFolder(&folder);
    const std::string fileName = FormatString("%x.rep", GameConfig.installId);
    http.Upload(address.c_str(), {folder + fileName}, std::string());

    // The digest has to be taken before "Check" goes into the map, because it becomes that
    // member's value. The same text then serves as the boundary of the multipart body and is
    // passed to Post along with it.
    UploadRecord record = BuildRecord(best);
    const std::string check = CheckValue(record);
    record["Check"] = check;

    std::string body = "--" + check + "\n";
    body += FormatString("Content-Disposition: form-data;name=\"upfile\";filename=\"%x.dat\"\n", GameConfig.installId);
    body += "Content-Type: text/plain\n\n";
    body += RecordJson(record);
    body += "\n--" + check + "--";
    // c_str() keeps the zero byte the HTTP layer sends behind the body.
    std::string response;
    if (!http.Post(address, false, body.c_str(), static_cast<u32>(body.size()), check, &response)) {
        Orb::Logger::Log("ランキング登録エラー");
        return false;
    }
    // Set only after the record was accepted, so a failed attempt can be repeated at once.
    LastUploadTime = now;
    Orb::Logger::Log("ランキング更新完了。");
    return true;
}

// ---- download --------------------------------------------------------------------------

namespace {

// A member as text: strings unchanged, numbers "%f", null (or missing)
// "null", booleans "true" / "false".
std::string Text(const Orb::Json::value& row, const char* key)
{
    if (!row.is<picojson::object>()) {
        return "null";
    }
    const picojson::object& members = row.get<picojson::object>();
    const auto found = members.find(key);
    if (found == members.end() || found->second.is<picojson::null>()) {
        return "null";
    }
    const Orb::Json::value& value = found->second;
    if (value.is<std::string>()) {
        return value.get<std::string>();
    }
    // Numbers gain six decimals here, 1234 becoming "1234.000000"; Number stops at the point and
    // reads 1234 again.
    if (value.is<double>()) {
        return FormatString("%f", value.get<double>());
    }
    if (value.is<bool>()) {
        return value.get<bool>() ? "true" : "false";
    }
    return value.to_str();
}

// The decimal number at the start of the text, as atoi reads it, held to
// the range of an int instead of overflowing.
s64 Number(const std::string& text)
{
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Text without leading digits, such as "null", gives 0. A score of 3000000000 is held at
    // 2147483647.
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : value;
}

u32 PlayFrames(const std::string& text)
{
    int hours = 0, minutes = 0, seconds = 0;
    if (text == "-") {
        return 0;
    }
    // Fields that cannot be read stay 0. "1:02:03" is 3723 seconds and so 223380 frames; the sum
    // is done in 64 bits because large hours would overflow an int.
    std::sscanf(text.c_str(), "%d:%d:%d", &hours, &minutes, &seconds);
    const s64 frames = ((static_cast<s64>(hours) * 60 + minutes) * 60 + seconds) * 60;
    return frames < 0 ? 0 : frames > UINT_MAX ? UINT_MAX : static_cast<u32>(frames);
}

void ReadDate(const std::string& text, SYSTEMTIME* time)
{
    int part[6] = {};
    // Parsing stops at the first mismatch and the remaining parts stay 0: a date without a time
    // gets midnight, "null" gives all zeros. The day of the week and the milliseconds are not
    // written, so the caller must have cleared them.
    std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &part[0], &part[1], &part[2], &part[3], &part[4], &part[5]);
    time->wYear = static_cast<WORD>(part[0]);
    time->wMonth = static_cast<WORD>(part[1]);
    time->wDay = static_cast<WORD>(part[2]);
    time->wHour = static_cast<WORD>(part[3]);
    time->wMinute = static_cast<WORD>(part[4]);
    time->wSecond = static_cast<WORD>(part[5]);
}

s32 FighterOf(const std::string& text)
{
    // The match is exact; any other text, "null" included, counts as the standard fighter, 0.
    return text == kFighterOverdrive ? 1 : text == kFighterExtra ? 2 : 0;
}

// Fills one entry from one document row. A row that is not an object reads as "null" in each
// member and still yields an entry, so entry numbers stay equal to row numbers.
void ReadEntry(const Orb::Json::value& row, RankingEntry* entry, bool* own)
{
    std::memset(entry, 0, sizeof(*entry));
    const std::string name = Text(row, "Name");
    // Copies the terminator only if it fits; a longer name is cut at the field size and then has
    // none.
    std::memcpy(entry->ranked.name, name.c_str(), std::min<size_t>(name.size() + 1, PLAYER_NAME_SIZE));
    entry->ranked.score = static_cast<u32>(Number(Text(row, "Score")));
    const s64 stages = Number(Text(row, "Stage"));
    entry->ranked.stagesPlayed = static_cast<u32>(stages);
    for (s64 n = 1; n <= stages && n <= kStageKeys; ++n) {
        const std::string score = Text(row, FormatString("ScoreStage%02d", static_cast<int>(n)).c_str());
        entry->records[n].score = static_cast<u32>(Number(score));
        // A nonzero framesPlayed marks the stage as one with a score, as it does for local
        // entries. The document has no frame count per stage, so 1 stands in; an empty score
        // leaves 0.
        if (!score.empty()) {
            entry->records[n].framesPlayed = 1;
        }
    }
    const s32 fighter = FighterOf(Text(row, "Fighter"));
    entry->flags = fighter == 1 ? RANKING_ENTRY_FIGHTER1 : fighter == 2 ? RANKING_ENTRY_FIGHTER2 : 0;
    entry->framesPlayed = PlayFrames(Text(row, "PlayTime"));
    ReadDate(Text(row, "CreateDate"), &entry->time);
    // The id is this installation's number in hexadecimal, the form the upload uses in its file
    // names. Text without a leading hex number is nobody's own row.
    unsigned id = 0;
    *own = std::sscanf(Text(row, "ID").c_str(), "%x", &id) == 1 && id == GameConfig.installId;
}

void ClearOnline()
{
    std::memset(&OnlineRankingTable, 0, sizeof(OnlineRankingTable));
    for (int k = 0; k < ONLINE_PAGE_ROWS; ++k) {
        OnlineRowFighter[k] = 0;
        OnlineRowReplay[k] = false;
    }
    OnlineOwnRow = -1;
}

} // namespace

bool Ranking_Download(TitleState* state, s32 mode)
{
    if (mode < 0 || mode > 3) {
        Orb::Logger::Warning("範囲外");
        return false;
    }
    // Cleared before any request, so a failure further down leaves an empty page and not the rows
    // of the one shown before.
    ClearOnline();
    const std::string page = Ranking_Url(RANKING_URL_PAGE);
    if (page.empty()) {
        Orb::Logger::Warning("Ranking: no ranking host is set (LUMIVEX_RANKING_HOST)");
        state->stepWords[0] = 0;
        return true;
    }
    Orb::IO::HttpRequest http("");
    std::string response;
    // A failure here only means that the document may be out of date; it is still fetched below.
    if (!http.Post(page, true, nullptr, 0, std::string(), &response)) {
        Orb::Logger::Log("ランキング更新失敗。古いデータを参照します。");
    }
    const std::string address = Ranking_Url(RANKING_URL_DOCUMENT) + FormatString("%s.json", kDocumentNames[mode]);
    Orb::Logger::Log("%s", address.c_str());
    u8* data = nullptr;
    u32 size = 0;
    // Without a document the call still counts as done and the page stays empty. False is kept for
    // a bad mode and for a reply that cannot be used.
    if (!http.Get(&data, &size, address.c_str())) {
        return true;
    }
    Orb::Json::value document;
    std::string error;
    const bool parsed = Orb::Json::Parse(reinterpret_cast<const char*>(data), size, &document, &error);
    // The buffer from Get belongs to this function and is freed before the result is tested, so
    // the error path releases it too.
    delete[] data;
    if (!parsed) {
        Orb::Logger::Warning("ランキング情報取得失敗 %s", error.c_str());
        return false;
    }
    if (!document.is<Orb::Json::array>()) {
        Orb::Logger::Warning("ランキング情報取得失敗 %s", "the document is not an array");
        return false;
    }
    const Orb::Json::array& rows = document.get<Orb::Json::array>();
    // All rows are read, not just the ten shown, because the own row has to be known before the
    // page can be chosen. If several rows carry this installation's id, the last one wins.
    std::vector<RankingEntry> entries(rows.size());
    std::vector<std::string> locales(rows.size());
    for (size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row].is<picojson::object>()) {
            Orb::Logger::Warning("Ranking: row %d is not an object", static_cast<int>(row));
        }
        bool own = false;
        ReadEntry(rows[row], &entries[row], &own);
        locales[row] = Text(rows[row], "Locale");
        if (own && row <= static_cast<size_t>(INT_MAX)) {
            OnlineOwnRow = static_cast<s32>(row);
        }
    }
    const s32 count = rows.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<s32>(rows.size());
    // A cursor of 10 or more asks for the page with the own row: row 37 selects page 3. Without an
    // own row, -1 / 10 truncates to 0 and gives the first page.
    if (state->cursor >= 10) {
        state->startFlags = static_cast<u32>(OnlineOwnRow / 10);
    }
    // Number of the last page, counted from 0: 25 rows give 24 / 10 = 2, exactly 20 rows give 1.
    state->stepWords[0] = count > 0 ? (count - 1) / 10 : 0;
    for (s32 k = 0; k < ONLINE_PAGE_ROWS; ++k) {
        // Widened to 64 bits so that a large page number cannot overflow before it is compared
        // with the row count. On a short last page the remaining table entries stay cleared.
        const s64 row = static_cast<s64>(state->startFlags) * 10 + k;
        if (row >= count) {
            break;
        }
        const Orb::Json::value& element = rows[row];
        OnlineRankingTable.groups[0][k] = entries[row];
        OnlineRowLocale[k] = locales[row];
        OnlineRowId[k] = Text(element, "ID");
        OnlineRowReplay[k] = Text(element, "Replay") == "True";
        const std::string shield = Text(element, "Shield");
        OnlineRowShield[k] = shield == "null" ? 0 : static_cast<s32>(Number(shield));
        OnlineRowFighter[k] = FighterOf(Text(element, "Fighter"));
    }
    return true;
}

void Ranking_DownloadReplay(TitleState* state, const char* id)
{
    // The id names the file and the replay the game opens: only the replay
    // number as the game writes it ("%x", not 0) is taken, so no text from
    // the server reaches a path.
    const std::string text = id ? id : "";
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    // The text must equal its own number printed back. "1A", "01a" and "0x1a" all parse to 26 but
    // print as "1a", so they are refused; eight digits at most keep the number within 32 bits.
    const bool canonical = !text.empty() && text.size() <= 8 && *end == '\0' && parsed != 0 &&
                           FormatString("%lx", parsed) == text;
    if (!canonical) {
        Orb::Logger::Warning("Ranking_DownloadReplay: リプレイIDが不正です [%s]", text.c_str());
        return;
    }
    const std::string url = Ranking_Url(RANKING_URL_SCORE);
    if (url.empty()) {
        return;
    }
    Orb::IO::HttpRequest http(App_GetName());
    u8* data = nullptr;
    u32 size = 0;
    const bool downloaded = http.Download((url + text + ".rep").c_str(), &data, &size, false);
    // Only success matters here; the bytes in memory are not used.
    delete[] data;
    if (!downloaded) {
        return;
    }
    Orb::Logger::Log("リプレイダウンロード:%s", text.c_str());
    // Leave() passes this number to Main_Initialize once the title has ended.
    TitleReplayId = static_cast<u32>(parsed);
    Title_RequestStep(TITLE_STEP_MENU);
    // The same sequence as Title_StartLeaving with fade level 255. The step change requested above
    // clears only the request and input bits, so the leaving bits carry over into the menu step.
    state->flags = (state->flags & ~TITLE_INPUT) | TITLE_LEAVING | TITLE_LEAVE_REPLAY;
    state->fadeStartFrame = FrameCounter;
    ScreenFade_Start(0, 255, 255, 255, 0.0f, 255.0f, 20, 0);
    OXSND_StopStreamAll(0, 30);
}
