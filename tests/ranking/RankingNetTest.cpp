/*
 * Runs the ranking upload, ranking download and replay download against an HTTP server on this
 * machine, then checks the requests it received, the global tables and the log. The fixture points
 * LUMIVEX_RANKING_HOST at that server, puts in a settable clock and clears globals that outlive a
 * single test. Typically a test sets the server's answer, prepares a best run or a JSON document,
 * makes the call and reads the results back. Upload tests must also mind the clock, because a
 * successful upload blocks another one shortly afterwards in the same hour.
 */
#include "Debug/OrbLogger.h"
#include "LoopbackServer.h"
#include "SaveData.h"
#include "TestSupport.h"
#include "System.h"
#include "Title/Title_Opening.h"
#include "Title/Title_RankingNet.h"
#include "Title/Title_Step.h"
#include "Utility/OrbMD5.h"
#include "port/file.h"
#include "port/sysinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kUploadPath = "/lumivex/ranking/upload.php";
constexpr const char* kAllPath = "/lumivex/ranking/data/ranking.json";

// The time the ranking code sees through TestClock. Tests assign it directly, so no test has to
// wait for real seconds to pass.
SYSTEMTIME ClockTime;
void TestClock(SYSTEMTIME* time)
{
    *time = ClockTime;
}

// The date is fixed, so two results differ by time of day alone. The day of the week and the
// milliseconds stay zero.
SYSTEMTIME At(int hour, int minute, int second)
{
    SYSTEMTIME time {};
    time.wYear = 2026;
    time.wMonth = 12;
    time.wDay = 17;
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// Cuts at the first blank line of the request and skips its four characters. A request without one
// gives an empty string, so a comparison with an expected body fails instead of reading out of
// range.
std::string BodyOf(const std::string& request)
{
    const std::size_t end = request.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

// Builds the expected check value from the text: two lower-case digits for each of the 16 digest
// bytes, 32 characters in all.
std::string Md5Hex(const std::string& text)
{
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
    u8 digest[16];
    MD5Final(&context, digest);
    std::string hex;
    for (const u8 byte : digest) {
        hex += FormatString("%02x", byte);
    }
    return hex;
}

class RankingNetTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the log is later read from its user folder.
        lvtest::UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        // A fatal failure here skips the test body, so no test runs without a server; TearDown
        // still runs.
        ASSERT_TRUE(mServer.IsRunning());
        setenv("LUMIVEX_RANKING_HOST", ("127.0.0.1:" + std::to_string(mServer.Port())).c_str(), 1);
        std::memset(&GameRanking, 0, sizeof(GameRanking));
        // With hour 0 as the last upload, a first upload at 10:00 is not held back by the repost
        // guard.
        std::memset(&LastUploadTime, 0, sizeof(LastUploadTime));
        // The replay and score files are named after this number in hexadecimal, 1a2b, and a
        // downloaded row with that ID counts as the player's own.
        GameConfig.installId = 0x1a2b;
        ClockTime = At(10, 0, 0);
        Ranking_SetClock(TestClock);
        mState = {};
    }
    void TearDown() override
    {
        Ranking_SetClock(nullptr);
        unsetenv("LUMIVEX_RANKING_HOST");
        lvtest::UserFolderTest::TearDown();
    }
    // Reads the whole log again on each call, so a text written by an earlier step of the same
    // test also matches.
    bool Logged(const std::string& text) const
    {
        return lvtest::ReadFile(UserFolder() + "/LumiVex.log").find(text) != std::string::npos;
    }
    // A best run in the standard table: stages 0 .. stages-1 scored 100 (n+1).
    RankingEntry& Best(u32 flags, u32 stages)
    {
        // The entry lives in the global table, so changes made through the returned reference are
        // what the next upload sends.
        RankingEntry& entry = GameRanking.tables[0].groups[0][0];
        entry.flags = RANKING_ENTRY_USED | flags;
        entry.time = At(9, 30, 0);
        // One frame short of a minute at 60 frames a second: 3599 / 60 is cut to 59, the PlayTime
        // the upload tests expect.
        entry.framesPlayed = 3599;
        // Six bytes, so the terminator is copied along with the five letters.
        std::memcpy(entry.ranked.name, "Pilot", 6);
        entry.ranked.score = 123456;
        entry.ranked.stagesPlayed = stages;
        // The run's own record comes first; the stages follow it.
        entry.records[0].score = entry.ranked.score;
        // Fills all seven stages whatever the stage count is. With stages = 2 the records still
        // hold 300 to 700 for later stages, so the upload has to stop at stagesPlayed to leave
        // them out.
        for (u32 s = 0; s < 7; ++s) {
            entry.records[1 + s].score = 100 * (s + 1);
        }
        return entry;
    }
    // The JSON line of the last score request.
    std::string LastRecord() const
    {
        // Needs at least one request on the server; back() on an empty list is undefined.
        const std::string body = BodyOf(mServer.Requests().back());
        // The record is a flat object, so the first closing brace after the opening one ends it.
        const std::size_t open = body.find('{');
        return body.substr(open, body.find('}') - open + 1);
    }

    lvtest::LoopbackServer mServer;
    TitleState mState;
};

TEST_F(RankingNetTest, UploadSendsReplayThenCheckedScoreRecord)
{
    mServer.Serve(kUploadPath, "ok");
    Best(0, 2);
    // The explicit length of 11 keeps the zero byte and the four letters after it, which shows
    // that the replay is sent as binary data and not as a C string.
    lvtest::WriteFile(UserFolder() + "/1a2b.rep", std::string("REPLAY\0DATA", 11));

    ASSERT_TRUE(Ranking_Upload());
    EXPECT_TRUE(Logged("ランキング更新完了。"));
    const auto requests = mServer.Requests();
    // The order matters to the checks below: the replay is request 0 and the score record is
    // request 1.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(BodyOf(requests[0]).find("filename=\"1a2b.rep\"\nContent-Type: application/octet-stream\n\n"
                                       + std::string("REPLAY\0DATA", 11)),
              std::string::npos);
    // The folder part of the replay path is never sent.
    EXPECT_EQ(requests[0].find(UserFolder()), std::string::npos);

    // The 14 characters skipped are the key, its quotes, the colon and the opening quote of the
    // value. Taking the stamp from the record itself leaves its format open, while the check value
    // must still agree with it.
    const std::string createDate = LastRecord().substr(LastRecord().find("\"CreateDate\":\"") + 14);
    const std::string stamp = createDate.substr(0, createDate.find('"'));
    char country[128] = {};
    // Asks the system for the country name, so the expected record holds on a machine with another
    // locale.
    GetLocaleInfoA(GetUserDefaultLCID(), LOCALE_SCOUNTRY, country, sizeof(country));
    const std::string locale = country;
    // The values are joined without separators in the order of their keys in the JSON, which is
    // alphabetical, leaving out Check itself. The 59 is the play time, 100 and 200 are the stage
    // scores, 2 is the stage count and 208 the version.
    const std::string values = stamp + "0" + locale + "Pilot" + "59" + "123456" + "100" + "200" + "2" + "208";
    const std::string check = Md5Hex(values);
    const std::string json = "{\"Check\":\"" + check + "\",\"CreateDate\":\"" + stamp +
                             "\",\"Fighter\":\"0\",\"Locale\":\"" + locale + "\",\"Name\":\"Pilot\",\"PlayTime\":\"59\","
                             "\"Score\":\"123456\",\"ScoreStage01\":\"100\",\"ScoreStage02\":\"200\",\"Stage\":\"2\","
                             "\"Version\":\"208\"}";
    const std::string body = BodyOf(requests[1]);
    // The check value also serves as the multipart boundary. The body uses bare line feeds and
    // ends in one zero byte, which has to be added as a counted string because a literal would
    // stop in front of it.
    EXPECT_EQ(body, "--" + check + "\nContent-Disposition: form-data;name=\"upfile\";filename=\"1a2b.dat\"\n"
                    "Content-Type: text/plain\n\n" + json + "\n--" + check + "--" + std::string(1, '\0'));
    EXPECT_NE(requests[1].find("boundary=" + check), std::string::npos);
}

TEST_F(RankingNetTest, UploadRecordFieldsByRun)
{
    mServer.Serve(kUploadPath, "ok");
    struct Case {
        u32 flags;
        u32 stages;
        const char* fighter;
        const char* lastStageKey; // present
        const char* absentKey;
    };
    // The fighter numbers do not follow the flag names: FIGHTER1 is sent as 2 and FIGHTER2 as 1. A
    // stage count of 9 still yields seven stage keys, as there are seven stage records.
    const Case cases[] = {
        {RANKING_ENTRY_FIGHTER1, 1, "\"Fighter\":\"2\"", "\"ScoreStage01\":\"100\"", "ScoreStage02"},
        {RANKING_ENTRY_FIGHTER2, 7, "\"Fighter\":\"1\"", "\"ScoreStage07\":\"700\"", "ScoreStage08"},
        {0, 9, "\"Fighter\":\"0\"", "\"ScoreStage07\":\"700\"", "ScoreStage08"},
    };
    int hour = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stages);
        // Each upload gets an hour of its own; at an unchanged time the repost guard would refuse
        // the second case.
        ClockTime = At(hour++, 0, 0);
        RankingEntry& entry = Best(c.flags, c.stages);
        // Comes after Best, which writes the name anew for each case. The later check that
        // PlayTime follows the sixteenth letter directly shows that reading stops at the end of
        // the field.
        std::memcpy(entry.ranked.name, "ABCDEFGHIJKLMNOP", 16); // no terminator
        ASSERT_TRUE(Ranking_Upload());
        const std::string record = LastRecord();
        EXPECT_NE(record.find(c.fighter), std::string::npos);
        EXPECT_NE(record.find(c.lastStageKey), std::string::npos);
        EXPECT_EQ(record.find(c.absentKey), std::string::npos);
        EXPECT_NE(record.find("\"Name\":\"ABCDEFGHIJKLMNOP\",\"PlayTime\":\"59\""), std::string::npos);
    }
}

TEST_F(RankingNetTest, UploadRefusals)
{
    // Nothing used in any table: nothing sent.
    EXPECT_FALSE(Ranking_Upload());
    // Checked as well as the return value, since a failed upload could still have sent something.
    EXPECT_TRUE(mServer.Requests().empty());

    // No host set: no request at all.
    Best(0, 1);
    unsetenv("LUMIVEX_RANKING_HOST");
    EXPECT_FALSE(Ranking_Upload());
    EXPECT_TRUE(mServer.Requests().empty());
    setenv("LUMIVEX_RANKING_HOST", ("127.0.0.1:" + std::to_string(mServer.Port())).c_str(), 1);

    // A refused POST fails and does not start the repost guard; a missing
    // replay file does not stop the score record.
    EXPECT_FALSE(Ranking_Upload());
    EXPECT_TRUE(Logged("ランキング登録エラー"));
    // One request in the whole test so far: the two earlier refusals added none, and without a
    // replay file this attempt posts the score record alone.
    EXPECT_EQ(mServer.Requests().size(), 1u);
    mServer.Serve(kUploadPath, "ok");
    // The clock has not moved since the refused POST, so success here means that the failure left
    // LastUploadTime alone.
    EXPECT_TRUE(Ranking_Upload());
}

TEST_F(RankingNetTest, RepostGuard)
{
    mServer.Serve(kUploadPath, "ok");
    Best(0, 1);
    struct Case {
        SYSTEMTIME last;
        SYSTEMTIME now;
        bool sent;
    };
    // Within one hour an upload has to be at least 30 seconds after the last: 29 is refused, 30
    // passes. A new hour passes at once, so 10:59:50 to 11:00:05 is sent after 15 seconds. A clock
    // set back gives a negative difference, which is below 30 and refused.
    const Case cases[] = {
        {At(10, 0, 0), At(10, 0, 29), false},
        {At(10, 0, 0), At(10, 0, 30), true},
        {At(10, 59, 50), At(11, 0, 5), true},
        {At(10, 30, 0), At(10, 29, 0), false}, // clock set back in the hour
    };
    for (const Case& c : cases) {
        LastUploadTime = c.last;
        ClockTime = c.now;
        // The server keeps its requests across the cases, so growth is tested instead of a total.
        const std::size_t before = mServer.Requests().size();
        EXPECT_EQ(Ranking_Upload(), c.sent);
        EXPECT_EQ(mServer.Requests().size() > before, c.sent);
        if (c.sent) {
            // A successful upload stores the current time as the start of the next guard period.
            // The seconds differ from those of the last upload in both sent cases, so a missing
            // update would show.
            EXPECT_EQ(LastUploadTime.wSecond, c.now.wSecond);
        }
    }
    EXPECT_TRUE(Logged("連投防止"));

    // The title's splash screen lifts the guard.
    LastUploadTime = At(10, 0, 0);
    ClockTime = At(10, 0, 5);
    // Five seconds after the last upload the guard would still refuse, so the success below
    // depends on this call.
    SPLASH_Initialize(&Title);
    EXPECT_TRUE(Ranking_Upload());
}

// Scores fall by one per row from 1000, which lets a test tell rows apart. The extra text goes in
// front of the closing brace, so an ID passed there is a second ID key after the generated one.
std::string Row(int index, const std::string& extra = "")
{
    return FormatString("{\"Name\":\"P%02d\",\"Locale\":\"Japan\",\"Score\":\"%d\",\"Stage\":\"1\","
                             "\"ScoreStage01\":\"5\",\"Fighter\":\"Vexwing\",\"PlayTime\":\"0:1:0\","
                             "\"CreateDate\":\"2011-3-9 7:05:00\",\"ID\":\"ff%02d\"%s}",
                             index, 1000 - index, index, extra.c_str());
}

// The default of -1 matches no index, so no row is the player's own. Zero rows give an empty
// array.
std::string Document(int rows, int ownRow = -1)
{
    std::string text = "[";
    for (int i = 0; i < rows; ++i) {
        text += (i ? "," : "") + Row(i, i == ownRow ? ",\"ID\":\"1A2B\"" : "");
    }
    return text + "]";
}

TEST_F(RankingNetTest, DownloadPagesAndOwnRow)
{
    mServer.Serve(kAllPath, Document(25));
    // startFlags holds the page, counted from 0 with ten rows each. Page 2 of 25 rows starts at
    // row 20 and has five rows; stepWords[0] receives the last page, also 2.
    mState.startFlags = 2;
    ASSERT_TRUE(Ranking_Download(&mState, 3));
    EXPECT_EQ(mState.stepWords[0], 2);
    EXPECT_EQ(OnlineOwnRow, -1);
    for (int k = 0; k < 10; ++k) {
        const RankingEntry& entry = OnlineRankingTable.groups[0][k];
        if (k < 5) {
            EXPECT_STREQ(entry.ranked.name, FormatString("P%02d", 20 + k).c_str());
            // Row 20 + k was given the score 1000 - (20 + k).
            EXPECT_EQ(entry.ranked.score, 980u - k);
            EXPECT_EQ(OnlineRowLocale[k], "Japan");
            EXPECT_EQ(OnlineRowId[k], FormatString("ff%02d", 20 + k));
        } else {
            // A zero year marks a slot without a row.
            EXPECT_EQ(entry.time.wYear, 0);
        }
    }
    // With the cursor on the controls the page is the own row's; the later
    // match wins, and upper-case hexadecimal matches.
    mServer.Serve(kAllPath, Document(40, 37));
    mState.cursor = 12;
    mState.startFlags = 0;
    ASSERT_TRUE(Ranking_Download(&mState, 3));
    EXPECT_EQ(OnlineOwnRow, 37);
    // Row 37 lies on page 37 / 10 = 3, which replaces the requested page 0. The last page of 40
    // rows is 3 too.
    EXPECT_EQ(mState.startFlags, 3u);
    EXPECT_EQ(mState.stepWords[0], 3);

    mServer.Serve(kAllPath, "[]");
    ASSERT_TRUE(Ranking_Download(&mState, 3));
    EXPECT_EQ(OnlineOwnRow, -1);
    // Without an own row or any rows, the page left over from the last download goes back to 0.
    EXPECT_EQ(mState.startFlags, 0u);
    EXPECT_EQ(mState.stepWords[0], 0);
}

TEST_F(RankingNetTest, DownloadReadsFieldsAsText)
{
    mServer.Serve("/lumivex/ranking/data/rankingOverDrive.json",
                  "[{\"Name\":\"ABCDEFGHIJKLMNOPQRS\",\"Score\":12345,\"Stage\":\"9\",\"ScoreStage01\":\"10\","
                  "\"ScoreStage02\":\"\",\"ScoreStage07\":\"70\",\"ScoreStage08\":\"80\",\"Fighter\":\"Vexwing(Overdrive)\","
                  "\"PlayTime\":\"1:2:3\",\"CreateDate\":\"2011-03-09 07:05:00\",\"Replay\":\"True\",\"Shield\":\"4\"},"
                  "{\"Fighter\":\"Vexwing (Overdrive)\",\"Replay\":true,\"PlayTime\":\"-\",\"Shield\":null},"
                  "{\"Fighter\":\"Vexwing(Extra)\",\"Score\":\"99999999999\",\"PlayTime\":\"99999999:0:0\"},"
                  "7]");
    ASSERT_TRUE(Ranking_Download(&mState, 1));
    const RankingEntry& first = OnlineRankingTable.groups[0][0];
    // The 19 letters are cut to the 16 the field holds, leaving no room for a terminator, so the
    // comparison gives the length.
    EXPECT_EQ(std::string(first.ranked.name, 16), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(first.ranked.score, 12345u);
    EXPECT_EQ(first.records[0].score, 0u); // the run's record: not in the reply
    EXPECT_EQ(first.records[1].score, 10u);
    // A frame count of 1 marks the stage as played, as the reply has no time for single stages.
    EXPECT_EQ(first.records[1].framesPlayed, 1u);
    EXPECT_EQ(first.records[2].framesPlayed, 0u); // empty text: not played
    EXPECT_EQ(first.records[7].score, 70u); // stage 6; only seven stage records
    EXPECT_EQ(first.flags, RANKING_ENTRY_FIGHTER1);
    // 1:2:3 is 3600 + 120 + 3 = 3723 seconds, times 60 frames.
    EXPECT_EQ(first.framesPlayed, 223380u);
    EXPECT_EQ(first.time.wYear, 2011);
    EXPECT_EQ(first.time.wMonth, 3);
    EXPECT_EQ(first.time.wDay, 9);
    EXPECT_EQ(first.time.wHour, 7);
    EXPECT_EQ(first.time.wMinute, 5);
    EXPECT_TRUE(OnlineRowReplay[0]);
    EXPECT_EQ(OnlineRowShield[0], 4);
    EXPECT_EQ(OnlineRowFighter[0], 1);

    const RankingEntry& second = OnlineRankingTable.groups[0][1];
    EXPECT_STREQ(second.ranked.name, "null");
    EXPECT_EQ(second.ranked.score, 0u);
    // The blank before the bracket is enough to make the fighter name unknown, which leaves the
    // flags at 0.
    EXPECT_EQ(second.flags, 0u);
    EXPECT_EQ(second.framesPlayed, 0u);
    EXPECT_EQ(second.time.wYear, 0);
    // The reply has the JSON value true here, while the first row's text True, with a capital, is
    // what counts as a replay.
    EXPECT_FALSE(OnlineRowReplay[1]);
    EXPECT_EQ(OnlineRowShield[1], 0);
    EXPECT_EQ(OnlineRowFighter[1], 0);

    // Out-of-range numbers are held to their field instead of wrapping.
    const RankingEntry& third = OnlineRankingTable.groups[0][2];
    EXPECT_EQ(third.flags, RANKING_ENTRY_FIGHTER2);
    // The score is held to the largest signed 32-bit number, the frame count below to the largest
    // unsigned one.
    EXPECT_EQ(third.ranked.score, 2147483647u);
    EXPECT_EQ(third.framesPlayed, 0xFFFFFFFFu);
    EXPECT_EQ(OnlineRowFighter[2], 2);
    // A row that is not an object reads as a row without keys.
    EXPECT_STREQ(OnlineRankingTable.groups[0][3].ranked.name, "null");
    EXPECT_TRUE(Logged("row 3 is not an object"));
}

TEST_F(RankingNetTest, DownloadBadReplies)
{
    // A good page first, so every failure must clear it.
    struct Case {
        std::string document; // empty: not served (404)
        bool result;
        const char* logged;
    };
    // Far beyond the limit of 100 levels, so parsing must stop at the limit and not use up the
    // stack.
    std::string deep = "[";
    for (int i = 0; i < 100000; ++i) {
        deep += R"({"Name":)";
    }
    // A missing document returns true although the table is emptied; a reply that cannot be used
    // returns false. Both 1e999 and 400 nines exceed the range of a double. In the last case the
    // ten bytes before the name have offsets 0 to 9, so the broken sequence starts at byte 10.
    const Case cases[] = {
        {"[{\"Name\":\"cut", false, "ランキング情報取得失敗"},
        {"not json at all", false, "ランキング情報取得失敗"},
        {"{\"Name\":\"x\"}", false, "not an array"},
        {"", true, "ランキング更新失敗。古いデータを参照します。"},
        // A server's reply never ends the game, whatever it holds.
        {"[{\"Score\":1e999}]", false, "ランキング情報取得失敗 a number is out of range"},
        {"[{\"Score\":" + std::string(400, '9') + "}]", false, "ランキング情報取得失敗 a number is out of range"},
        {deep, false, "ランキング情報取得失敗 nested deeper than 100"},
        {"[{\"Name\":\"\xc3\x28\"}]", false, "ランキング情報取得失敗 not UTF-8 at byte 10"},
    };
    for (const Case& c : cases) {
        // Shortened because the nested document is close to a megabyte.
        SCOPED_TRACE(c.document.empty() ? "404" : c.document.substr(0, 40));
        mServer.Serve("/lumivex/ranking/data/rankingNormal.json", Document(3, 1));
        ASSERT_TRUE(Ranking_Download(&mState, 0));
        // Makes sure there is something to clear; otherwise the -1 below would prove nothing.
        ASSERT_EQ(OnlineOwnRow, 1);
        mServer.Serve("/lumivex/ranking/data/rankingNormal.json", c.document);
        EXPECT_EQ(Ranking_Download(&mState, 0), c.result);
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_EQ(OnlineOwnRow, -1);
        EXPECT_EQ(OnlineRankingTable.groups[0][0].time.wYear, 0);
    }
    // Bad modes leave the table alone.
    mServer.Serve("/lumivex/ranking/data/rankingNormal.json", Document(3, 1));
    ASSERT_TRUE(Ranking_Download(&mState, 0));
    // Modes run from 0 to 3, so these are the nearest values outside on either side.
    EXPECT_FALSE(Ranking_Download(&mState, 4));
    EXPECT_FALSE(Ranking_Download(&mState, -1));
    EXPECT_TRUE(Logged("範囲外"));
    EXPECT_EQ(OnlineOwnRow, 1);
    // No host: no request, an empty table.
    const std::size_t before = mServer.Requests().size();
    unsetenv("LUMIVEX_RANKING_HOST");
    // A missing host counts as success with an empty table, unlike an upload, which fails without
    // one.
    EXPECT_TRUE(Ranking_Download(&mState, 0));
    EXPECT_EQ(mServer.Requests().size(), before);
    EXPECT_EQ(OnlineOwnRow, -1);
}

TEST_F(RankingNetTest, AnOnlineRowsReplayIsFetchedAndTheTitleLeavesToPlayIt)
{
    mServer.Serve("/lumivex/ranking/data/score/1a2c.rep", "replay bytes");
    Title = {};
    FrameCounter = 100;
    mState.flags = TITLE_INPUT;
    Ranking_DownloadReplay(&mState, "1a2c");
    EXPECT_EQ(lvtest::ReadFile(UserFolder() + "/1a2c.rep"), "replay bytes") << "where the game reads replay 0x1a2c";
    EXPECT_TRUE(Logged("リプレイダウンロード:1a2c"));
    EXPECT_EQ(TitleReplayId, 0x1a2cu);
    EXPECT_EQ(Title.nextStep, TITLE_STEP_MENU);
    // Compared as a whole, so TITLE_INPUT must be gone and not just joined by the leaving flags.
    EXPECT_EQ(mState.flags, TITLE_LEAVING | TITLE_LEAVE_REPLAY) << "input off while the fade runs";
    EXPECT_EQ(mState.fadeStartFrame, 100u);

    // Ids that are not the game's replay numbers never reach the server or
    // a path; a replay the server lacks changes nothing.
    const std::size_t before = mServer.Requests().size();
    // In turn: empty, zero, a path, upper-case digits, a leading zero, nine digits where a 32-bit
    // number has at most eight, and a file name.
    for (const char* bad : {"", "0", "../x", "1A2C", "01a2c", "123456789", "1a2c.rep"}) {
        mState = {};
        Ranking_DownloadReplay(&mState, bad);
        EXPECT_EQ(mState.flags, 0u) << bad;
    }
    EXPECT_EQ(mServer.Requests().size(), before);
    EXPECT_TRUE(Logged("リプレイIDが不正です [../x]"));
    // A well-formed id that the server has no file for: the request may go out, but the title must
    // not start to leave.
    Ranking_DownloadReplay(&mState, "beef");
    EXPECT_EQ(mState.flags, 0u);
    EXPECT_FALSE(lvtest::ReadFile(UserFolder() + "/beef.rep").size());
}

} // namespace
