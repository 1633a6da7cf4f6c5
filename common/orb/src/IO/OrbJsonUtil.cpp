/*
 * Checks JSON text, turns it into a picojson tree and answers key queries on documents held by the
 * file manager. Text goes through the UTF-8 check, then the depth check, then the recursive
 * parser, so the parser meets bounded nesting only. A JsonUtil takes its handle, text pointer and
 * size once, at construction; a query then parses that text into mValue, and an array found this
 * way is a reference into mValue. The two static functions at the end read a list of names like
 * this and load or release those files.
 */
#include "IO/OrbJsonUtil.h"

#include "Debug/OrbLogger.h"

#include <new>
#include <stdexcept>

namespace Orb {

namespace {

const Json::array& EmptyArray()
{
    static const Json::array empty;
    return empty;
}

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and code points past U+10FFFF
// included), or `size` when there is none.
std::size_t FirstNonUtf8(const unsigned char* text, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        const unsigned char lead = text[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // Continuation bytes, the lead byte's bits and the smallest code
        // point that needs this length.
        const std::size_t follow = (lead & 0xE0) == 0xC0   ? 1
                                   : (lead & 0xF0) == 0xE0 ? 2
                                   : (lead & 0xF8) == 0xF0 ? 3
                                                           : 0;
        if (follow == 0) {
            return at;
        }
        const char32_t lowest = follow == 1 ? 0x80 : follow == 2 ? 0x800 : 0x10000;
        // The shift leaves the lead byte's own bits: 0x1F, 0x0F or 0x07 for one, two or three
        // followers. E3 81 82 gives 3, then 0xC1, then 0x3042, while C0 80 gives 0, below the 0x80
        // that two bytes need, and is refused.
        char32_t code = lead & (0x3F >> follow);
        // size - at counts the lead byte too, so a sequence cut off by the end stops here, before
        // the loop would read past the text.
        if (size - at <= follow) {
            return at;
        }
        for (std::size_t k = 1; k <= follow; ++k) {
            if ((text[at + k] & 0xC0) != 0x80) {
                return at;
            }
            code = (code << 6) | (text[at + k] & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return at;
        }
        at += follow + 1;
    }
    return size;
}

// True when arrays and objects nest deeper than kMaxDepth. Brackets inside
// strings do not count, as the parser reads them.
bool TooDeep(const char* text, std::size_t size)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t at = 0; at < size; ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped byte, so an escaped quote does not end the string.
                ++at;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // 100 open brackets pass and the 101st fails. The closing branch below stops at 0, so
            // a stray closer cannot wrap the unsigned depth.
            if (++depth > Json::kMaxDepth) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace

bool Json::Parse(const char* text, std::size_t size, value* out, std::string* error)
{
    *out = value();
    error->clear();
    if (!text) {
        *error = "no text";
        return false;
    }
    const std::size_t bad = FirstNonUtf8(reinterpret_cast<const unsigned char*>(text), size);
    if (bad != size) {
        *error = "not UTF-8 at byte " + std::to_string(bad);
        return false;
    }
    if (TooDeep(text, size)) {
        *error = "nested deeper than " + std::to_string(kMaxDepth);
        return false;
    }
    try {
        picojson::parse(*out, text, text + size, error);
    } catch (const std::overflow_error&) {
        // picojson refuses to hold infinity, which is what strtod gives for
        // 1e999 or a long run of digits.
        *error = "a number is out of range";
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
    } catch (const std::exception& failure) {
        *error = std::string("parse failed: ") + failure.what();
    }
    // Syntax errors reported by picojson and the caught exceptions meet here; the reset drops a
    // tree that was filled only in part.
    if (!error->empty()) {
        *out = value();
        return false;
    }
    return true;
}

JsonUtil::JsonUtil(const std::string& path)
    : mhFile(IO::FileManager::INVALID_HANDLE), mOwnsFile(false), mpText(nullptr), mSize(0)
{
    const Path filePath(path);
    if (IO::FileManager::IsExist(filePath)) {
        mhFile = IO::FileManager::GetHandle(filePath);
    } else {
        mhFile = IO::FileManager::Load(filePath, true);
        // Ownership comes only with a load that worked here; a file found already registered is
        // left alone by the destructor.
        mOwnsFile = mhFile != IO::FileManager::INVALID_HANDLE;
    }
    if (mhFile != IO::FileManager::INVALID_HANDLE) {
        mpText = reinterpret_cast<const char*>(IO::FileManager::GetAdress(mhFile));
        mSize = IO::FileManager::GetSize(mhFile);
    }
}

JsonUtil::JsonUtil(IO::FileHandle handle)
    : mhFile(handle), mOwnsFile(false), mpText(nullptr), mSize(0)
{
    if (mhFile != IO::FileManager::INVALID_HANDLE) {
        mpText = reinterpret_cast<const char*>(IO::FileManager::GetAdress(mhFile));
        mSize = IO::FileManager::GetSize(mhFile);
    }
}

JsonUtil::~JsonUtil()
{
    if (mOwnsFile) {
        IO::FileManager::ReleaseHandle(mhFile);
    }
}

bool JsonUtil::Parse()
{
    // Ends the references handed out by an earlier query, and leaves a null root behind when there
    // is no text to parse.
    mValue = Json::value();
    // A missing or broken document is data to report, never a reason to stop the game.
    if (mhFile == IO::FileManager::INVALID_HANDLE || !mpText) {
        Logger::Warning("Json未初期化");
        return false;
    }
    std::string error;
    if (!Json::Parse(mpText, mSize, &mValue, &error)) {
        Logger::Warning("Jsonパースエラー : %s", error.c_str());
        return false;
    }
    return true;
}

// Null for a failed parse, a root that is not an object or a missing key; otherwise a pointer into
// mValue, which the next query replaces.
const Json::value* JsonUtil::Member(const std::string& key)
{
    if (!Parse() || !mValue.is<picojson::object>()) {
        return nullptr;
    }
    const picojson::object& root = mValue.get<picojson::object>();
    const auto found = root.find(key);
    return found == root.end() ? nullptr : &found->second;
}

const Json::array& JsonUtil::getArray(const std::string& key)
{
    const Json::value* member = Member(key);
    if (!member || !member->is<Json::array>()) {
        return EmptyArray();
    }
    return member->get<Json::array>();
}

bool JsonUtil::isObj(const std::string& key)
{
    const Json::value* member = Member(key);
    return member && member->is<Json::array>();
}

void JsonUtil::loadFiles(const std::string& path, const std::string& key, bool sync)
{
    JsonUtil document(path);
    const Json::array entries = document.getArray(key);
    for (const Json::value& entry : entries) {
        // The object test must come first, as contains needs an object. Without the second test a
        // missing "-" would read as null and give "data/null". A number works through to_str: 5
        // gives "data/5".
        if (entry.is<picojson::object>() && entry.contains("-")) {
            IO::FileManager::Load(Path("data/" + entry.get("-").to_str()), sync);
        }
    }
}

void JsonUtil::releaseFiles(const std::string& path, const std::string& key)
{
    // Reads the list anew, so the document must still name the same files as when loadFiles ran
    // for the releases to match.
    JsonUtil document(path);
    const Json::array entries = document.getArray(key);
    for (const Json::value& entry : entries) {
        if (entry.is<picojson::object>() && entry.contains("-")) {
            IO::FileManager::Release(Path("data/" + entry.get("-").to_str()));
        }
    }
}

} // namespace Orb
