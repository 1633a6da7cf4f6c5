// The XAudio2 sound system's store of sounds: a database of one-shot sounds
// and one of streamed sounds (file paths with their category), filled from
// arrays or a JSON file, and a fixed table of one-shot sounds decoded into
// memory (Ogg Vorbis or WAV; xWMA files are read, but no voice plays them).
// Main thread only.
#pragma once

#include "Core/OrbMemory.h"
#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"
#include "port/mmsystem.h"

#include <string>

namespace Orb {

class SoundPool {
public:
    class Database {
    public:
        struct Entry {
            std::string path; // relative to the pool's root folder, no extension
            s32 type;         // the sound's category, 0 "INVALID" for an unknown one
        };

        Database() = default;
        virtual ~Database() = default;

        // Replaces the entries with paths[i] of types[i] (taken as they are).
        bool setup(int count, const char* const* paths, const int* types);
        // Replaces the entries with the "db" array of a JSON file: objects
        // with the strings "Path" and "Type" ("BGM", "SE", "VOICE",
        // "AMBIENT"). False, empty, for no file or a document without one.
        bool setup(IO::FileHandle handle);

        // Both throw the container's out-of-range error past the end.
        Entry* getEntry(u32 index);
        s32 getType(u32 index);
        u32 getSize() const { return static_cast<u32>(mEntries.size()); }
        bool isEmpty() const { return mEntries.empty(); }

    private:
        stl::sys::vector<Entry> mEntries;
    };

    class DecodeData {
    public:
        enum TYPE : u32 {
            TYPE_NONE = 0,
            TYPE_WAV = 1,
            TYPE_OGG = 2,
            TYPE_XWMA = 3,
        };

        DecodeData() = default;
        virtual ~DecodeData();
        DecodeData(const DecodeData&) = delete;
        DecodeData& operator=(const DecodeData&) = delete;

        // Frees what is held (taking it off the pool's totals) and empties
        // every field.
        void clear();
        // The RIFF file of mType (WAV or xWMA): its format, packet table
        // (xWMA) and data. False, holding nothing, on any failure.
        bool decodeWav(const std::string& path);
        // The registered Ogg Vorbis file of that path, decoded whole to
        // 16-bit PCM; nothing when it is not registered or not an Ogg stream.
        void decodeOgg(const std::string& path);

        bool isLoaded() const { return mpData != nullptr; }

        u8* mpData = nullptr; // AREA_TYPE_SYS
        u32 mSize = 0;
        u32 mFileSize = 0;
        u32 mType = TYPE_NONE;
        WAVEFORMATEX mFormat{}; // the voice's format; no extra bytes
        u32* mpPacketTable = nullptr; // xWMA: cumulative bytes per packet, AREA_TYPE_SYS
        u32 mPacketCount = 0;

    private:
        void freeData();
    };

    // The root folder every database path is relative to.
    static constexpr const char* ROOT_FOLDER = "data/sound";

    SoundPool() = default;
    virtual ~SoundPool();
    SoundPool(const SoundPool&) = delete;
    SoundPool& operator=(const SoundPool&) = delete;

    // The first call makes `capacity` empty records; later calls change nothing.
    void createDecodeData(int capacity);

    Database* getDatabase() { return &mDatabase; }
    Database* getStreamDatabase() { return &mStreamDatabase; }
    const std::string& getRootFolder() const { return mRootFolder; }

    // The hub is initialised, the records exist and id (unsigned) is below
    // the one-shot database's size; otherwise false, with a warning for an
    // id past the end.
    bool isEnableDecodeDataFromId(u32 id);
    // The record of an id that is enabled and below the capacity, else null.
    DecodeData* getDecodeData(int id);
    // Finds "<root>/<path>.ogg", ".xwma" or ".wav" (registered or on disk,
    // in that order) and decodes it once; false for a missing file, with a
    // warning for one that does not decode.
    bool load(int id);
    // Debug text at (x, y) of decoded sound id (on a translucent backdrop
    // when the renderer exists): its file, format, category and sizes.
    // Nothing while the hub is not ready, the one-shot database is empty or
    // id is outside the records.
    void drawDecodeData(float x, float y, int id);

    int getCapacity() const { return mCapacity; }
    int getLoadedCount() const { return mLoadedCount; }
    u32 getBufferBytes() const { return mBufferBytes; }
    u32 getFileBytes() const { return mFileBytes; }

private:
    friend class DecodeData;

    std::string mRootFolder = ROOT_FOLDER;
    Database mDatabase;
    Database mStreamDatabase;
    DecodeData* mpDecodeData = nullptr;
    int mCapacity = 0;
    int mLoadedCount = 0;
    u32 mBufferBytes = 0;
    u32 mFileBytes = 0;
};

} // namespace Orb
