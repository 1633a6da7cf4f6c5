// The sound pool of the XAudio2 sound system: databases from arrays and
// JSON files (malformed ones included), finding and decoding one-shot
// sounds (Ogg Vorbis, WAV, xWMA) and the id checks.
#include "FakeXAudio2.h"
#include "SoundHubFixture.h"

#include "Core/OrbPath.h"

#include <cstdint>
#include <string>

namespace {

using Orb::Sound;
using Orb::SoundPool;
using Orb::IO::FileHandle;
using Orb::IO::FileManager;

// Feeds a sound pool with databases and sound files, sound ones as well as damaged ones, and
// checks what it keeps, refuses and logs. PutLe, Chunk, Riff and Fmt build RIFF files byte by
// byte, so that a single field can be wrong while the rest stays valid. Content reaches the pool
// either through Write, which puts it on disk, or through Register, which hands it to the file
// manager. A database setup has to come before a load, because the id given to load is a position
// in that database.
void PutLe(std::string* out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The size field holds the length of the body without the padding byte that keeps chunks on even
// offsets: a 3-byte body says 3 and takes 8 + 3 + 1 = 12 bytes.
std::string Chunk(const char* id, const std::string& body)
{
    std::string out(id, 4);
    PutLe(&out, std::uint32_t(body.size()), 4);
    out += body;
    if (body.size() % 2) {
        out.push_back('\0');
    }
    return out;
}

std::string Riff(const char* form, const std::string& chunks)
{
    // The form name is part of the body, so the outer size is 4 plus the chunks.
    return Chunk("RIFF", std::string(form, 4) + chunks);
}

// A "fmt " body: the 16 bytes, then the extra-bytes count and extra bytes
// when given.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, int extra = -1)
{
    std::string out;
    PutLe(&out, tag, 2);
    PutLe(&out, channels, 2);
    PutLe(&out, 44100, 4);
    // Two bytes for each 16-bit sample: 44100 stereo frames a second make 176,400 bytes.
    PutLe(&out, 44100u * channels * 2, 4);
    PutLe(&out, channels * 2u, 2);
    PutLe(&out, 16, 2);
    // Without extra the body ends after 16 bytes; with 0 it is 18, a count of zero and nothing
    // behind it; with 22 it is 40.
    if (extra >= 0) {
        PutLe(&out, std::uint32_t(extra), 2);
        out.append(size_t(extra), '\0');
    }
    return out;
}

class PoolTest : public xatest::SoundHubTest {
protected:
    void SetUp() override
    {
        SoundHubTest::SetUp();
        // The hub comes after the base SetUp, which makes the System and the folders. The capacity
        // of 8 is what the id test at the end counts on.
        mHubReady = MakeHub(2, 1, 8);
    }
    SoundPool* Pool() { return mHubReady->getPool(); }
    FileHandle Register(const std::string& path, const std::string& bytes)
    {
        return FileManager::AddFile(Orb::Path(path), bytes.data(), u32(bytes.size()));
    }

    fake::Scope mFake;
    // Borrowed: the hub belongs to mHub, which releases it in TearDown.
    Sound* mHubReady = nullptr;
};

TEST_F(PoolTest, DatabasesComeFromArraysAsGiven)
{
    const char* paths[] = {"a", "b/c", "d"};
    const int types[] = {2, 1, 42};
    SoundPool::Database* database = Pool()->getDatabase();
    EXPECT_TRUE(database->setup(3, paths, types));
    EXPECT_EQ(database->getSize(), 3u);
    EXPECT_EQ(database->getEntry(1)->path, "b/c");
    EXPECT_EQ(database->getType(2), 42);
    EXPECT_THROW(database->getEntry(3), std::out_of_range);
    EXPECT_TRUE(Logged("SoundPool::Database::setup: Total:3"));
    // A second setup replaces the first instead of adding to it, and with a count of 0 the arrays
    // may be null.
    EXPECT_TRUE(database->setup(0, nullptr, nullptr));
    EXPECT_TRUE(database->isEmpty());
}

TEST_F(PoolTest, JsonDatabasesKeepTheirOrderAndTypeUnknownTextsAsInvalid)
{
    const FileHandle file = Register("data/param/se.json", R"({"db": [
        {"Path": "se/shot", "Type": "SE", "Note": "ignored"},
        {"Path": "bgm/stage", "Type": "BGM"},
        {"Path": "se/quiet", "Type": "se"},
        {"Path": "voice/hello", "Type": "VOICE"},
        {"Path": "amb/wind", "Type": "AMBIENT"}]})");
    SoundPool::Database* database = Pool()->getStreamDatabase();
    ASSERT_TRUE(database->setup(file));
    ASSERT_EQ(database->getSize(), 5u);
    // Type texts are matched with their case, so "se" becomes 0 and is logged, while "SE" is 2.
    // The entry stays in place and ids 3 and 4 do not shift.
    const int types[] = {2, 1, 0, 3, 4};
    for (u32 i = 0; i < 5; ++i) {
        EXPECT_EQ(database->getType(i), types[i]) << i;
    }
    EXPECT_EQ(database->getEntry(2)->path, "se/quiet");
    EXPECT_EQ(CountLogged("SoundPool::Database::setup: Type Unknown"), 1);
    EXPECT_TRUE(Logged("SoundPool::Database::setup: Type Unknown (se/quiet, se)"));
    EXPECT_TRUE(Logged("SoundPool::Database::setup: Total:5"));
}

TEST_F(PoolTest, MalformedJsonDatabasesAreLoggedAndLeftEmpty)
{
    SoundPool::Database* database = Pool()->getDatabase();
    const char* paths[] = {"old"};
    const int types[] = {2};
    std::string deep = R"({"db": [)";
    // 100,000 objects opened inside one another and not closed; the parser has to give up at its
    // depth limit, long before the end of the text.
    for (int i = 0; i < 100000; ++i) {
        deep += R"({"Path":)";
    }
    const struct {
        const char* name;
        std::string text;
        bool result;
        size_t entries;
        const char* logged;
    } cases[] = {
        {"truncated", R"({"db": [{"Path": "a", "Type": "SE"})", false, 0, "syntax error"},
        {"huge_number", R"({"db": [{"Path": "a", "Type": "SE", "Volume": 1e999}]})", false, 0,
         "a number is out of range"},
        {"deep", deep, false, 0, "nested deeper than 100"},
        {"not_utf8", "{\"db\": [{\"Path\": \"\x80\", \"Type\": \"SE\"}]}", false, 0, "not UTF-8 at byte 18"},
        {"no_db", R"({"list": []})", false, 0, "\"db\"の配列がありません"},
        {"not_object", R"([1, 2])", false, 0, "\"db\"の配列がありません"},
        // A bad element keeps its place so the ids after it stay as written.
        {"bad_element", R"({"db": [7, {"Type": "SE"}, {"Path": "x", "Type": "SE"}]})", true, 3, "Pathがありません (1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case with one valid entry, so a size of 0 afterwards shows that the failed
        // setup cleared the old content.
        database->setup(1, paths, types);
        const FileHandle file = Register(std::string("data/param/") + c.name + ".json", c.text);
        // "not UTF-8 at byte 18" counts from 0: the text up to and including the opening quote of
        // the path takes bytes 0 to 17, and 0x80 is byte 18.
        EXPECT_EQ(database->setup(file), c.result);
        EXPECT_EQ(database->getSize(), c.entries);
        EXPECT_TRUE(Logged(c.logged));
    }
    // The database still holds the last case: element 0 is a number and has type 0, element 1
    // lacks its path, and "x" keeps id 2.
    EXPECT_EQ(database->getEntry(2)->path, "x");
    EXPECT_EQ(database->getType(0), 0);
    EXPECT_FALSE(database->setup(FileManager::INVALID_HANDLE));
}

TEST_F(PoolTest, LoadPrefersOggThenXwmaThenWavAndIsSilentWhenNothingIsThere)
{
    Write("data/sound/both.ogg", lvtest::MakeOgg(2, 44100, 44100));
    // The same name as a WAV file: type, size and format below show that the Ogg file was taken.
    Wav("both", 1, 22050, 100);
    Wav("wavonly", 1, 22050, 100);
    OneShots(mHubReady, {"both", "wavonly", "missing"}, {2, 2, 2});
    ASSERT_TRUE(Pool()->load(0));
    const SoundPool::DecodeData* both = Pool()->getDecodeData(0);
    EXPECT_EQ(both->mType, SoundPool::DecodeData::TYPE_OGG);
    EXPECT_EQ(both->mSize, 176400u); // 44,100 stereo frames of 16 bits
    EXPECT_EQ(both->mFormat.nChannels, 2);
    EXPECT_EQ(both->mFormat.nSamplesPerSec, 44100u);
    EXPECT_EQ(both->mFormat.nAvgBytesPerSec, 176400u);

    ASSERT_TRUE(Pool()->load(1));
    const SoundPool::DecodeData* wav = Pool()->getDecodeData(1);
    EXPECT_EQ(wav->mType, SoundPool::DecodeData::TYPE_WAV);
    // 100 mono frames of 2 bytes are 200 bytes of samples; the file adds a 44-byte header to make
    // 244.
    EXPECT_EQ(wav->mSize, 200u);
    EXPECT_EQ(wav->mFileSize, 244u);
    EXPECT_TRUE(Pool()->load(1)); // once is enough

    EXPECT_FALSE(Pool()->load(2));
    // A missing file is an ordinary result: load answers false without a line in the log, unlike a
    // file that is there but can't be read.
    EXPECT_FALSE(Logged("SoundPool::load"));
    // The repeated load of id 1 is not counted again, neither here nor in the byte totals.
    EXPECT_EQ(Pool()->getLoadedCount(), 2);
    EXPECT_EQ(Pool()->getBufferBytes(), 176400u + 200u);
    EXPECT_EQ(Pool()->getFileBytes(), both->mFileSize + 244u);
}

TEST_F(PoolTest, RegisteredFilesLoadWithoutTheDisk)
{
    // Nothing is written to disk here; the names carry the same folder and extension that load
    // looks for.
    Register("data/sound/packed/shot.ogg", lvtest::MakeOgg(1, 22050, 1000));
    Register("data/sound/packed/hit.wav", lvtest::MakeWav(1, 22050, std::vector<std::int16_t>(300, 5)));
    OneShots(mHubReady, {"packed/shot", "packed/hit"}, {2, 2});
    ASSERT_TRUE(Pool()->load(0));
    // 1,000 mono frames decode to 2,000 bytes, and the 300 samples of the WAV file are 600.
    EXPECT_EQ(Pool()->getDecodeData(0)->mSize, 2000u);
    ASSERT_TRUE(Pool()->load(1));
    EXPECT_EQ(Pool()->getDecodeData(1)->mSize, 600u);
}

TEST_F(PoolTest, RiffFilesAreCheckedChunkByChunk)
{
    const std::string pcm(64, '\x01');
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
        const char* logged;
    } cases[] = {
        {"plain", Riff("WAVE", Chunk("fmt ", Fmt(1, 2)) + Chunk("data", pcm)), true, nullptr},
        {"extensible", Riff("WAVE", Chunk("fmt ", Fmt(0xFFFE, 2, 22)) + Chunk("data", pcm)), false,
         "３チャンネル以上の波形には非対応 (data/sound/extensible.wav)"},
        {"float", Riff("WAVE", Chunk("fmt ", Fmt(3, 2, 0)) + Chunk("data", pcm)), true, nullptr},
        {"short_fmt", Riff("WAVE", Chunk("fmt ", Fmt(1, 2).substr(0, 14)) + Chunk("data", pcm)), false,
         "読み込み失敗: data/sound/short_fmt.wav"},
        {"no_data", Riff("WAVE", Chunk("fmt ", Fmt(1, 2))), false, "読み込み失敗: data/sound/no_data.wav"},
        {"wrong_form", Riff("AVI ", Chunk("fmt ", Fmt(1, 2)) + Chunk("data", pcm)), false,
         "読み込み失敗: data/sound/wrong_form.wav"},
    };
    // Names are added in the order of the cases, so the index of a case is also its id.
    std::vector<const char*> names;
    for (const auto& c : cases) {
        Write(std::string("data/sound/") + c.name + ".wav", c.bytes);
        names.push_back(c.name);
    }
    OneShots(mHubReady, names, std::vector<int>(names.size(), 2));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Pool()->load(int(i)), cases[i].loads);
        // Cases that load have no text to look for; their sizes are checked instead.
        if (cases[i].logged) {
            EXPECT_TRUE(Logged(cases[i].logged));
        }
        if (cases[i].loads) {
            EXPECT_EQ(Pool()->getDecodeData(int(i))->mSize, pcm.size());
            // The format carries no extra bytes, whether the "fmt " chunk had no count at all
            // ("plain") or a count of zero ("float").
            EXPECT_EQ(Pool()->getDecodeData(int(i))->mFormat.cbSize, 0);
        } else {
            EXPECT_FALSE(Pool()->getDecodeData(int(i))->isLoaded());
        }
    }
}

TEST_F(PoolTest, XwmaFilesBringTheirPacketTable)
{
    const std::string pcm(96, '\x02');
    std::string table;
    // Three entries of 4 bytes make a 12-byte table, hence the packet count of 3. The entries are
    // running totals, so they rise from one packet to the next.
    for (std::uint32_t bytes : {32u, 64u, 96u}) {
        PutLe(&table, bytes, 4);
    }
    const std::string wmaFmt = Fmt(0x161, 2, 0);
    Write("data/sound/music.xwma", Riff("XWMA", Chunk("fmt ", wmaFmt) + Chunk("dpds", table) + Chunk("data", pcm)));
    // Ten bytes are two and a half entries; a table that is not made of whole entries makes the
    // load fail.
    Write("data/sound/broken.xwma",
          Riff("XWMA", Chunk("fmt ", wmaFmt) + Chunk("dpds", table.substr(0, 10)) + Chunk("data", pcm)));
    OneShots(mHubReady, {"music", "broken"}, {1, 1});
    ASSERT_TRUE(Pool()->load(0));
    const SoundPool::DecodeData* music = Pool()->getDecodeData(0);
    EXPECT_EQ(music->mType, SoundPool::DecodeData::TYPE_XWMA);
    ASSERT_EQ(music->mPacketCount, 3u);
    EXPECT_EQ(music->mpPacketTable[2], 96u);
    EXPECT_EQ(music->mSize, 96u);
    EXPECT_FALSE(Pool()->load(1));
    EXPECT_TRUE(Logged("SoundPool::load: 読み込み失敗: data/sound/broken.xwma"));

    // Read, but no voice plays it: the packet table goes with the buffer.
    Orb::SoundChannel* channel = mHubReady->play(0, 0);
    ASSERT_NE(channel, nullptr);
    EXPECT_TRUE(static_cast<fake::Voice*>(channel->getVoice())->submitted.back().wma);
}

TEST_F(PoolTest, IdsOutsideTheDatabaseOrTheTableAreRefused)
{
    EXPECT_FALSE(Pool()->isEnableDecodeDataFromId(0)); // empty database, no warning
    EXPECT_FALSE(Logged("データベースオーバー"));
    // Ten entries against a table of 8 records: ids 8 and 9 exist in the database but have no
    // record, so the two limits can be told apart.
    std::vector<const char*> names(10, "x");
    OneShots(mHubReady, names, std::vector<int>(10, 2));
    EXPECT_TRUE(Pool()->isEnableDecodeDataFromId(9));
    EXPECT_FALSE(Pool()->isEnableDecodeDataFromId(10));
    EXPECT_TRUE(Logged("SoundPool::isEnableDecodeDataFromId: データベースオーバー (10)"));
    EXPECT_EQ(Pool()->getDecodeData(-1), nullptr);
    // The id is compared as an unsigned 32-bit value, so -1 turns into 4294967295, fails the upper
    // bound and is logged that way.
    EXPECT_TRUE(Logged("SoundPool::isEnableDecodeDataFromId: データベースオーバー (4294967295)"));
    // The table holds 8 records.
    EXPECT_NE(Pool()->getDecodeData(7), nullptr);
    EXPECT_EQ(Pool()->getDecodeData(8), nullptr);
    EXPECT_FALSE(Pool()->load(8));
    EXPECT_TRUE(Logged("SoundPool::getDecodeData: 容量オーバー (8/8)"));
    // The table exists already, so asking for 100 records leaves it at 8.
    Pool()->createDecodeData(100);
    EXPECT_EQ(Pool()->getCapacity(), 8);
}

} // namespace
