// Read access to a JSON document held by the file manager. Every query
// parses the whole text again and answers from that fresh tree.
#pragma once

#include "Core/OrbTypes.h"
#include "IO/OrbFileManager.h"

#include <picojson.h>

#include <cstddef>
#include <string>

namespace Orb {

namespace Json {
using value = picojson::value;
// picojson's own array; its blocks come from global new, the default area.
using array = picojson::array;

// Arrays and objects may nest this deep: the parser recurses once per level,
// so text from outside must not choose how deep the stack goes.
inline constexpr std::size_t kMaxDepth = 100;

// The one way JSON text becomes a tree; every reader of outside text goes
// through it. Never throws: a syntax error, a number beyond a double,
// nesting deeper than kMaxDepth, text that is not UTF-8 or a lack of memory
// gives false, a null `out` and the reason in `error`.
bool Parse(const char* text, std::size_t size, value* out, std::string* error);
} // namespace Json

class JsonUtil {
public:
    // Uses the registered file of that path, else loads it now and releases
    // it again on destruction.
    explicit JsonUtil(const std::string& path);
    explicit JsonUtil(IO::FileHandle handle);
    virtual ~JsonUtil();
    JsonUtil(const JsonUtil&) = delete;
    JsonUtil& operator=(const JsonUtil&) = delete;

    // The array under `key` of the root object, or an empty array. The
    // reference lives until the next query on this object.
    const Json::array& getArray(const std::string& key);
    // True when the root object's member `key` is an array.
    bool isObj(const std::string& key);

    // Loads (or releases) every file "data/" + element["-"] listed in the
    // array under `key` of the document at `path`.
    static void loadFiles(const std::string& path, const std::string& key, bool sync);
    static void releaseFiles(const std::string& path, const std::string& key);

private:
    // Parses into mValue; false (reported) when there is no tree to answer from.
    bool Parse();
    const Json::value* Member(const std::string& key);

    IO::FileHandle mhFile;
    bool mOwnsFile;
    const char* mpText;
    u32 mSize;
    Json::value mValue;
};

} // namespace Orb
