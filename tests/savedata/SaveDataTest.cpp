// The configuration and ranking files: first start, round trips, upgrades of
// older versions and sizes, and damaged files, which are kept and replaced
// by defaults.
#include "TestSupport.h"

#include "Debug/OrbLogger.h"
#include "OrbSystem.h"
#include "SaveData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

namespace {

namespace fs = std::filesystem;

// The explicit length keeps zero bytes, so whole records can be compared with file contents.
std::string Bytes(const void* data, size_t size)
{
    return std::string(static_cast<const char*>(data), size);
}

// Each test puts files into the DATA folder, runs SaveData_Load or SaveData_Save, and then
// compares GameConfig, GameRanking, the files and the log with what it expects.
class SaveDataTest : public lvtest::UserFolderTest {
protected:
    void SetUp() override
    {
        UserFolderTest::SetUp();
        Orb::Logger::Initialize("LumiVex", "LumiVex");
        mSystem = new Orb::System;
        // Default settings take their language from here. It is 1 while Played stores 0, so a
        // language that was reset can be told from one that was kept.
        mSystem->mLanguage = 1;
        // Both records start as zeros, so values found after a load were put there by it.
        std::memset(&GameConfig, 0, sizeof(GameConfig));
        std::memset(&GameRanking, 0, sizeof(GameRanking));
        // Tests place their files before the first load, so the folder has to exist by then.
        fs::create_directories(Data());
    }
    void TearDown() override
    {
        delete mSystem;
        UserFolderTest::TearDown();
    }

    std::string Data() const { return UserFolder() + "/DATA/"; }
    std::string ConfigPath() const { return Data() + "config.dat"; }
    std::string RankingPath() const { return Data() + "ranking.dat"; }
    // Looks through the whole log of the test. Inside a loop the text therefore needs something of
    // its own, such as the version or the size, or an earlier round would satisfy it.
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    // A configuration of the given version whose fields all differ from the
    // defaults and lie in their ranges.
    static ConfigRecord Played(u32 version)
    {
        // Fields not set below stay zero, which keeps whole-record comparisons predictable.
        ConfigRecord config{};
        config.version = version;
        config.installId = 0x1234abcd;
        config.flags = 0x101;
        // Button i holds 6 + i, so each position can be recognised: index 2 holds 8 and index 4
        // holds 10, as later tests expect.
        const u8 buttons[8] = {6, 7, 8, 9, 10, 11, 12, 13};
        std::memcpy(config.buttons, buttons, sizeof(buttons));
        config.resolution = 4;
        config.musicVolume = 0.5f;
        config.seVolume = 0.25f;
        config.quality = 1;
        config.optionFlags = 0x22;
        config.unlockFlags = 0x3;
        std::strcpy(config.playerName, "ACE");
        config.furthestStage = 5;
        config.gamesPlayed = 12;
        config.totalScore = 0x123456789ull;
        config.totalPlayTime = 99999;
        config.credits = 7;
        // Must not exceed maxInitialShields below, or a load would lower it and the record would
        // no longer come back unchanged.
        config.initialShields = 3;
        config.maxInitialShields = 4;
        config.refillStep = 3;
        config.antialias = 2;
        config.language = 0;
        config.cutsceneType = 1;
        config.fighterType = 2;
        config.continuesUsed = 9;
        config.statChargeLockon = 17;
        // A mark in a reserved area, so that a load that drops it or an upgrade that keeps it
        // fails the comparison of whole records.
        config.reserved176[100] = 0x5A;
        // The opposite of the default 1, which shows whether the byte was kept or reset.
        config.vibration = 0;
        return config;
    }

    // The other numbers follow from the score: 5000000 gives 500000 frames played and 2500000 in
    // each record. The name is copied unchecked and may have at most 15 characters.
    static RankingEntry Entry(u32 score, const char* name)
    {
        RankingEntry entry{};
        entry.flags = RANKING_ENTRY_USED;
        entry.time = SYSTEMTIME{2024, 5, 1, 7, 12, 30, 45, 0};
        entry.framesPlayed = score / 10;
        std::strcpy(entry.ranked.name, name);
        entry.ranked.score = score;
        for (ScoreRecord& record : entry.records) {
            std::strcpy(record.name, name);
            record.score = score / 2;
        }
        return entry;
    }

    Orb::System* mSystem = nullptr;
};

TEST_F(SaveDataTest, FirstStartWritesDefaultsAndAnEmptyRanking)
{
    SaveData_Load();

    const std::string config = lvtest::ReadFile(ConfigPath());
    // An ASSERT, because the copy below reads a full record out of this string.
    ASSERT_EQ(config.size(), 408u);
    ConfigRecord written;
    std::memcpy(&written, config.data(), sizeof(written));
    EXPECT_EQ(written.version, 208u);
    EXPECT_NE(written.installId, 0u);
    // The same bit the other tests call CONFIG_FLAG_NEW: defaults carry it until a save clears it.
    EXPECT_EQ(written.flags, 0x80u);
    // The escapes are octal, so \10 is button 8. The length of 8 keeps the final zero, which would
    // otherwise end the string.
    EXPECT_EQ(Bytes(written.buttons, 8), std::string("\4\5\4\5\6\7\10\0", 8));
    EXPECT_EQ(written.resolution, 2u);
    EXPECT_EQ(written.musicVolume, 0.8f);
    EXPECT_EQ(written.seVolume, 0.85f);
    EXPECT_EQ(written.reserved36, 2u);
    EXPECT_EQ(written.quality, 2u);
    EXPECT_EQ(written.optionFlags, 0x04u);
    EXPECT_EQ(written.reserved120, 2u);
    EXPECT_EQ(written.credits, 2u);
    EXPECT_EQ(written.initialShields, 2u);
    EXPECT_EQ(written.maxInitialShields, 2u);
    EXPECT_EQ(written.refillStep, 0u);
    EXPECT_EQ(written.language, 1u) << "the engine's English flag";
    EXPECT_EQ(written.vibration, 1);
    // The file and the record in memory must agree, so the session runs on exactly what was
    // written.
    EXPECT_EQ(std::memcmp(&written, &GameConfig, sizeof(written)), 0);

    // Three tables of 21244 bytes each make 63732.
    EXPECT_EQ(lvtest::ReadFile(RankingPath()), std::string(63732, '\0'));
    EXPECT_FALSE(fs::exists(ConfigPath() + ".tmp"));
    EXPECT_FALSE(fs::exists(ConfigPath() + "_0")) << "nothing to back up";
}

TEST_F(SaveDataTest, SavedRecordsLoadBackAsTheyWere)
{
    GameConfig = Played(208);
    // Set on purpose, to see that saving clears it in the caller's record as well as in the file.
    GameConfig.flags |= CONFIG_FLAG_NEW;
    GameRanking.tables[1].groups[0][0] = Entry(5000000, "FIRST");
    GameRanking.tables[2].groups[2][9] = Entry(100, "LAST");
    ASSERT_TRUE(SaveData_Save(&GameConfig, true));
    EXPECT_EQ(GameConfig.flags & CONFIG_FLAG_NEW, 0u);
    // Copied after the save, since the save has changed the flags.
    const ConfigRecord config = GameConfig;
    const std::string ranking = Bytes(&GameRanking, sizeof(GameRanking));

    // Wiped, so that a match after the load can only come from the files.
    std::memset(&GameConfig, 0, sizeof(GameConfig));
    std::memset(&GameRanking, 0, sizeof(GameRanking));
    SaveData_Load();
    EXPECT_EQ(std::memcmp(&GameConfig, &config, sizeof(config)), 0);
    EXPECT_EQ(Bytes(&GameRanking, sizeof(GameRanking)), ranking);
    EXPECT_EQ(lvtest::ReadFile(ConfigPath()), Bytes(&config, sizeof(config)));
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(Data())) {
        ++files;
    }
    EXPECT_EQ(files, 2u) << "no temporary file, backup or copy is left";
}

TEST_F(SaveDataTest, VersionsUpTo103AreUpgradedAfterABackup)
{
    // 103 is the last version that is upgraded; the next test starts at 104, the first one that is
    // not.
    for (const u32 version : {0u, 100u, 103u}) {
        SCOPED_TRACE(version);
        const ConfigRecord old = Played(version);
        ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&old, sizeof(old))));

        SaveData_Load();
        const std::string backup = ConfigPath() + "_" + std::to_string(version);
        // The backup holds the bytes from before the upgrade and is named after the old version,
        // for example config.dat_103.
        EXPECT_EQ(lvtest::ReadFile(backup), Bytes(&old, sizeof(old)));
        EXPECT_TRUE(Logged("Config バージョンアップ : " + std::to_string(version) + " → 208"));

        // The expected record is the old one with just the changed fields replaced, so the
        // comparison also proves that the rest is kept.
        ConfigRecord expected = old;
        expected.version = 208;
        expected.flags |= CONFIG_FLAG_NEW;
        expected.musicVolume = 0.8f;
        expected.seVolume = 0.85f;
        expected.resolution = 2;
        // Clears bytes 144 to 403 and leaves the last four of the 408 alone.
        std::memset(reinterpret_cast<u8*>(&expected) + 144, 0, 260);
        // Set after the clearing, so that the memset cannot wipe it.
        expected.language = 1;
        EXPECT_EQ(std::memcmp(&GameConfig, &expected, sizeof(expected)), 0);
        EXPECT_EQ(lvtest::ReadFile(ConfigPath()), Bytes(&expected, sizeof(expected)));
        EXPECT_EQ(std::string(GameConfig.playerName), "ACE");
        EXPECT_EQ(GameConfig.buttons[2], 8);
        EXPECT_EQ(GameConfig.totalScore, 0x123456789ull);
        EXPECT_EQ(GameConfig.vibration, 0) << "the vibration byte is kept";
    }
}

TEST_F(SaveDataTest, LaterVersionsAreUsedUnchanged)
{
    // 104 is the first version past the upgrade, and 300 shows that a number above 208 is not
    // lowered to it.
    for (const u32 version : {104u, 150u, 208u, 300u}) {
        SCOPED_TRACE(version);
        const ConfigRecord config = Played(version);
        ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&config, sizeof(config))));
        // A valid ranking is supplied, so the load has nothing to create or convert that could
        // lead to a save.
        ASSERT_TRUE(lvtest::WriteFile(RankingPath(), std::string(63732, '\0')));
        const auto written = fs::last_write_time(ConfigPath());

        SaveData_Load();
        EXPECT_EQ(std::memcmp(&GameConfig, &config, sizeof(config)), 0);
        EXPECT_FALSE(fs::exists(ConfigPath() + "_" + std::to_string(version)));
        // The content alone could not tell, because rewriting the same record would leave equal
        // bytes.
        EXPECT_EQ(fs::last_write_time(ConfigPath()), written) << "not saved again";
    }
}

TEST_F(SaveDataTest, OlderRankingSizesAreConverted)
{
    struct Case {
        u32 fileSize;
        u32 tableSize;
        int oldVersion;
    };
    // Each file holds two tables: 2 x 14164 = 28328 and 2 x 21244 = 42488. The second kind already
    // has today's table size and lacks only the third table.
    for (const Case& c : {Case{28328, 14164, 1}, Case{42488, 21244, 2}}) {
        SCOPED_TRACE(c.fileSize);
        // Removes the converted ranking and the backups of the previous case, which would
        // otherwise mix with this one.
        fs::remove_all(Data());
        fs::create_directories(Data());
        const ConfigRecord config = Played(208);
        ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&config, sizeof(config))));
        // Two old tables whose every byte tells where it came from.
        std::string old(c.fileSize, '\0');
        for (u32 i = 0; i < c.fileSize; ++i) {
            // Values run from 1 to 251 and are never zero: byte 0 is 1, byte 1 is 8. So no old
            // name has an end of its own, and a byte copied to the wrong place stands out.
            old[i] = static_cast<char>(1 + (i * 7) % 251);
        }
        ASSERT_TRUE(lvtest::WriteFile(RankingPath(), old));

        // The old tables become the first bytes of tables 0 and 1; names end
        // within their 16 bytes.
        RankingData expected{};
        std::memcpy(&expected.tables[0], old.data(), c.tableSize);
        // The second table goes to the start of tables[1], not directly behind the first. With the
        // 14164-byte form, the remaining 7080 bytes of each table stay zero.
        std::memcpy(&expected.tables[1], old.data() + c.tableSize, c.tableSize);
        for (RankingTable& table : expected.tables) {
            for (auto& group : table.groups) {
                for (RankingEntry& entry : group) {
                    entry.ranked.name[15] = '\0';
                    for (ScoreRecord& record : entry.records) {
                        record.name[15] = '\0';
                    }
                }
            }
        }

        SaveData_Load();
        // Compared inside EXPECT_TRUE, so a failure does not print two strings of 63732 bytes.
        EXPECT_TRUE(lvtest::ReadFile(RankingPath()) == Bytes(&expected, sizeof(expected)));
        EXPECT_EQ(std::memcmp(&GameRanking, &expected, sizeof(expected)), 0);
        // The conversion is recorded in the configuration too, so that file changes and needs a
        // backup although its version stays 208.
        EXPECT_NE(GameConfig.optionFlags & CONFIG_OPTION_RANKING_CONVERTED, 0u);
        EXPECT_EQ(lvtest::ReadFile(ConfigPath() + "_208"), Bytes(&config, sizeof(config)))
            << "the configuration is backed up with its own version";
        EXPECT_EQ(lvtest::ReadFile(RankingPath() + "_" + std::to_string(c.oldVersion)), old);
        EXPECT_TRUE(Logged("Ranking バージョンアップ : " + std::to_string(c.oldVersion) + " → 3"));
    }
}

TEST_F(SaveDataTest, NamesEndWithinTheirSixteenBytes)
{
    ConfigRecord config = Played(208);
    // Sixteen letters with no terminator. The load has to put a zero over the last one, so the P
    // is lost.
    std::memcpy(config.playerName, "ABCDEFGHIJKLMNOP", 16);
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&config, sizeof(config))));
    RankingEntry entry = Entry(10, "X");
    std::memcpy(entry.ranked.name, "0123456789abcdef", 16);
    std::memcpy(entry.records[7].name, "0123456789abcdef", 16);
    // Deep inside the data rather than in the first entry, so ending only the first names would
    // not be enough.
    GameRanking.tables[2].groups[1][3] = entry;
    ASSERT_TRUE(lvtest::WriteFile(RankingPath(), Bytes(&GameRanking, sizeof(GameRanking))));

    SaveData_Load();
    EXPECT_EQ(std::string(GameConfig.playerName), "ABCDEFGHIJKLMNO");
    const RankingEntry& loaded = GameRanking.tables[2].groups[1][3];
    EXPECT_EQ(std::string(loaded.ranked.name), "0123456789abcde");
    EXPECT_EQ(std::string(loaded.records[7].name), "0123456789abcde");
    // A name that already ends early must come through unchanged.
    EXPECT_EQ(std::string(loaded.records[0].name), "X");
}

TEST_F(SaveDataTest, DamagedConfigurationsAreKeptAndReplacedByDefaults)
{
    const ConfigRecord good = Played(208);
    const std::string record = Bytes(&good, sizeof(good));
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    const Case cases[] = {
        {"truncated", record.substr(0, 100), "コンフィグファイルが短すぎます(100バイト)"},
        {"one byte short", record.substr(0, 407), "コンフィグファイルが短すぎます(407バイト)"},
    };
    // Each copy gets a name of its own: an earlier one is never replaced.
    const char* const copies[] = {".bad", ".bad2"};
    // The files of the first round stay, so the second finds .bad taken and has to use .bad2.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), c.bytes));
        SaveData_Load();
        EXPECT_TRUE(Logged(c.logged)) << Log();
        EXPECT_EQ(lvtest::ReadFile(ConfigPath() + copies[i]), c.bytes) << "the original is kept";
        EXPECT_EQ(GameConfig.version, 208u);
        EXPECT_EQ(GameConfig.flags, CONFIG_FLAG_NEW) << "defaults";
        // The defaults are not only used but also saved in place of the damaged file.
        EXPECT_EQ(lvtest::ReadFile(ConfigPath()), Bytes(&GameConfig, sizeof(GameConfig)));
    }

    // Checked again after the second round: the first copy must still hold its 100 bytes.
    EXPECT_EQ(lvtest::ReadFile(ConfigPath() + copies[0]), cases[0].bytes);

    // An empty file has nothing to keep.
    fs::remove(ConfigPath() + ".bad");
    fs::remove(ConfigPath() + ".bad2");
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), ""));
    // An empty file is treated like a first start: defaults are written and no copy is made.
    SaveData_Load();
    EXPECT_FALSE(fs::exists(ConfigPath() + ".bad"));
    EXPECT_EQ(lvtest::ReadFile(ConfigPath()).size(), 408u);
}

TEST_F(SaveDataTest, ALongerConfigurationUsesItsFirstBytesAndIsKept)
{
    const ConfigRecord good = Played(208);
    // 408 + 92 = 500 bytes, the size the log message must name.
    const std::string longer = Bytes(&good, sizeof(good)) + std::string(92, '\x7f');
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), longer));
    ASSERT_TRUE(lvtest::WriteFile(RankingPath(), std::string(63732, '\0')));

    SaveData_Load();
    // The extra bytes are ignored and the settings survive, while a file that is too short is
    // replaced by defaults as a whole.
    EXPECT_EQ(std::memcmp(&GameConfig, &good, sizeof(good)), 0);
    EXPECT_TRUE(Logged("コンフィグファイルが長すぎます(500バイト)")) << Log();
    EXPECT_EQ(lvtest::ReadFile(ConfigPath() + ".bad"), longer);
}

TEST_F(SaveDataTest, OutOfRangeFieldsGetTheirDefaultsAndTheRestIsKept)
{
    ConfigRecord bad = Played(208);
    // Each bad value is repaired alone. The record around it comes from Played and is valid, so
    // any other field that changes would show a repair going too far.
    bad.buttons[3] = 20;
    bad.resolution = 5;
    bad.quality = 3;
    bad.maxInitialShields = 10;
    // Within range by itself, but the maximum above falls back to 2, so this has to be checked
    // after the maximum is repaired.
    bad.initialShields = 3;
    bad.refillStep = 5;
    bad.antialias = 6;
    bad.language = 2;
    bad.fighterType = 3;
    // Every ordered comparison with NaN is false, so a test for below the minimum or above the
    // maximum would let it through. Only a test that the value lies inside the range catches it.
    bad.musicVolume = std::numeric_limits<f32>::quiet_NaN();
    bad.seVolume = 1.5f;
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&bad, sizeof(bad))));
    ASSERT_TRUE(lvtest::WriteFile(RankingPath(), std::string(63732, '\0')));

    SaveData_Load();
    // Buttons fall back one by one: position 3 of the default list 4, 5, 4, 5, 6, 7, 8, 0 is 5.
    EXPECT_EQ(GameConfig.buttons[3], 5);
    EXPECT_EQ(GameConfig.buttons[4], 10) << "valid buttons stay";
    EXPECT_EQ(GameConfig.resolution, 2u);
    EXPECT_EQ(GameConfig.quality, 2u);
    EXPECT_EQ(GameConfig.maxInitialShields, 2u);
    EXPECT_EQ(GameConfig.initialShields, 2u) << "no more than the repaired maximum";
    EXPECT_EQ(GameConfig.refillStep, 0u);
    EXPECT_EQ(GameConfig.antialias, 0u);
    EXPECT_EQ(GameConfig.language, 1u);
    EXPECT_EQ(GameConfig.fighterType, 0u);
    EXPECT_EQ(GameConfig.musicVolume, 0.8f);
    EXPECT_EQ(GameConfig.seVolume, 0.85f);
    EXPECT_EQ(GameConfig.credits, 7u);
    EXPECT_EQ(GameConfig.totalScore, 0x123456789ull);
    EXPECT_EQ(std::string(GameConfig.playerName), "ACE");
    EXPECT_TRUE(Logged("コンフィグの値が不正なので初期値に戻します : fighterType = 3")) << Log();
    // The whole file is copied as it was before the repair, so the rejected values are not lost.
    EXPECT_EQ(lvtest::ReadFile(ConfigPath() + ".bad"), Bytes(&bad, sizeof(bad)));
}

TEST_F(SaveDataTest, ARankingOfAnUnknownSizeIsKeptAndStartsEmpty)
{
    const ConfigRecord config = Played(208);
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&config, sizeof(config))));
    const struct {
        size_t size;
        // 1000 bytes match no known form, and 63733 is one more than the current one. Unlike the
        // configuration, a ranking that is too long is not cut to its first bytes.
        const char* copy;
    } cases[] = {{1000, ".bad"}, {63733, ".bad2"}};
    for (const auto& [size, copy] : cases) {
        SCOPED_TRACE(size);
        const std::string damaged(size, '\x33');
        ASSERT_TRUE(lvtest::WriteFile(RankingPath(), damaged));
        SaveData_Load();
        EXPECT_TRUE(Logged("(" + std::to_string(size) + "バイト)。空のランキングで作り直します")) << Log();
        EXPECT_EQ(lvtest::ReadFile(RankingPath() + copy), damaged);
        EXPECT_EQ(lvtest::ReadFile(RankingPath()), std::string(63732, '\0'));
        EXPECT_EQ(std::memcmp(&GameConfig, &config, sizeof(config)), 0) << "the configuration is untouched";
    }
}

// Root reads any file whatever its permissions, so files that cannot be
// opened at all stand in for unreadable ones: a link to itself, a folder.
TEST_F(SaveDataTest, AnUnreadableFileIsMovedAsideBeforeDefaultsAreSaved)
{
    const ConfigRecord config = Played(208);
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), Bytes(&config, sizeof(config))));
    // Takes the first free name, so the move has to go on to .bad2 and leave this copy alone.
    ASSERT_TRUE(lvtest::WriteFile(RankingPath() + ".bad", "an earlier copy"));
    // The target is relative to the link's own folder, so ranking.dat leads back to itself and
    // opening it fails.
    fs::create_symlink("ranking.dat", RankingPath());

    SaveData_Load();
    EXPECT_TRUE(Logged("読めないファイルを別名で残しました [" + RankingPath() + "] → [" + RankingPath() + ".bad2]"))
        << Log();
    // is_symlink looks at the link itself. A check that follows it would fail on the loop.
    EXPECT_TRUE(fs::is_symlink(RankingPath() + ".bad2")) << "the unreadable file itself is kept";
    EXPECT_EQ(lvtest::ReadFile(RankingPath() + ".bad"), "an earlier copy");
    EXPECT_EQ(lvtest::ReadFile(RankingPath()), std::string(63732, '\0')) << "an empty ranking takes its place";
    EXPECT_EQ(std::memcmp(&GameConfig, &config, sizeof(config)), 0);
}

TEST_F(SaveDataTest, AnUnreadableFileThatCannotBeMovedIsNeverSavedOver)
{
    // A folder under the file's name cannot be read as a file.
    fs::create_directories(ConfigPath());
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath() + "/inside", "kept"));

    SaveData_Load();
    EXPECT_TRUE(Logged("読めないファイルをそのまま残し、今回は保存しません [" + ConfigPath() + "]")) << Log();
    // The defaults keep their new flag, which a successful save would have cleared.
    EXPECT_EQ(GameConfig.flags, CONFIG_FLAG_NEW) << "the session runs on defaults";
    // The block applies to the configuration alone, not to both files.
    EXPECT_EQ(lvtest::ReadFile(RankingPath()).size(), 63732u) << "the other file is saved";

    GameConfig.gamesPlayed = 5;
    // The failed load is remembered, so the save refuses at once; the checks below make sure that
    // neither a write nor a temporary file was attempted.
    EXPECT_FALSE(SaveData_Save(&GameConfig, true));
    EXPECT_FALSE(Logged("LockedFile_Write:")) << "no write was tried: " << Log();
    EXPECT_EQ(lvtest::ReadFile(ConfigPath() + "/inside"), "kept");
    EXPECT_FALSE(fs::exists(ConfigPath() + ".tmp"));

    // The next start that finds the way clear saves again.
    fs::remove_all(ConfigPath());
    // A new load decides afresh whether the file may be saved, so an earlier refusal does not
    // last.
    SaveData_Load();
    EXPECT_TRUE(SaveData_Save(&GameConfig, true));
    EXPECT_EQ(lvtest::ReadFile(ConfigPath()).size(), 408u);
}

TEST_F(SaveDataTest, AFailedWriteLeavesTheOldFile)
{
    const ConfigRecord config = Played(208);
    const std::string before = Bytes(&config, sizeof(config));
    ASSERT_TRUE(lvtest::WriteFile(ConfigPath(), before));
    // The temporary file cannot be made where a folder stands.
    fs::create_directory(ConfigPath() + ".tmp");

    GameConfig = Played(208);
    GameConfig.gamesPlayed = 99;
    EXPECT_FALSE(SaveData_Save(&GameConfig, false));
    // The new data goes to config.dat.tmp first. When that step fails, config.dat itself has not
    // been touched.
    EXPECT_EQ(lvtest::ReadFile(ConfigPath()), before);
    EXPECT_TRUE(fs::exists(RankingPath())) << "the other file is still written";
    EXPECT_TRUE(Logged("LockedFile_Write:")) << Log();
}

TEST_F(SaveDataTest, ReadsStopAtTheBuffersEnd)
{
    const std::string path = Data() + "long.bin";
    ASSERT_TRUE(lvtest::WriteFile(path, std::string(64, 'x')));
    // One byte more than the read is allowed to fill; the dash in the last one shows whether it
    // went past its limit.
    char buffer[17];
    std::memset(buffer, '-', sizeof(buffer));
    u32 got = 0;
    ASSERT_TRUE(LockedFile_Read(path.c_str(), buffer, 16, &got));
    // A file longer than the buffer is not an error: the call succeeds and reports the 16 bytes it
    // stored.
    EXPECT_EQ(got, 16u);
    EXPECT_EQ(buffer[16], '-');
    EXPECT_FALSE(LockedFile_Read((Data() + "missing.bin").c_str(), buffer, 16, &got));
    // The count still held 16 from the read before, so a failed read must set it to 0 itself.
    EXPECT_EQ(got, 0u);
}

} // namespace
