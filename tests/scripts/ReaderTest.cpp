// The command reader and the label search, on buffers of exactly the text's
// size so that the sanitizer build catches any read past the end.
#include "Main/Main_Script.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr s32 kOldInt = 777;
constexpr f32 kOldFloat = 7.5f;

// The text's bytes alone, with nothing after them.
class ExactText {
public:
    explicit ExactText(std::string_view text)
        : mBytes(new char[text.size()]), mSize(static_cast<s32>(text.size()))
    {
        std::memcpy(mBytes.get(), text.data(), text.size());
    }
    const char* bytes() const { return mBytes.get(); }
    s32 size() const { return mSize; }

private:
    std::unique_ptr<char[]> mBytes;
    s32 mSize;
};

void FillArgs()
{
    std::strcpy(ScriptArgs.str, "old");
    for (s32 n = 0; n < SCRIPT_ARG_COUNT; ++n) {
        ScriptArgs.i[n] = kOldInt;
        ScriptArgs.f[n] = kOldFloat;
    }
}

struct ReadCase {
    const char* text;
    const char* word;
    std::vector<s32> ints;
    std::vector<f32> floats;
    const char* str; // expected str; "old" when the command reads none
    s32 next; // expected result; -1 = the end of the text
};

const f32 kInf = HUGE_VALF;

const ReadCase kReadCases[] = {
    {"wait 60;", "wait", {60}, {}, "old", 8},
    {"pos_set(1.0, -2.5, 0.0);\n", "pos_set", {}, {1.0f, -2.5f, 0.0f}, "old", 24},
    {"bra \"L1\";", "bra", {}, {}, "L1", 9},
    // Integers and floats are counted apart.
    {"shot 3, 1.5, 2;", "shot", {3, 2}, {1.5f}, "old", 15},
    // Only a blank, '=', '(' or ':' ends a word; ';' and line ends do not.
    {"exit;\nwait 5;", "exit;\nwait", {5}, {}, "old", -1},
    {"exit ;\nwait 5;", "exit", {}, {}, "old", 6},
    {"wait=5;\r\n", "wait", {5}, {}, "old", 7},
    {"wait\t5 ;", "wait\t5", {}, {}, "old", -1},
    // Comments are not recognised among the arguments; a line end ends
    // the command.
    {"wait 10 // 20 frames\nstop ;", "wait", {10, 20}, {}, "old", 21},
    // Signs: only a '-' right before the digit counts.
    {"a 1 -2 - 3 -.5;", "a", {1, -2, 3, 5}, {}, "old", -1},
    // Tokens convert as atoi and atof read them.
    {"a 10f 1e3 0x10 1.5e3 2.5.1;", "a", {10, 1, 0}, {1500.0f, 2.5f}, "old", -1},
    {"a 99999999999999999999 -99999999999999999999;", "a", {INT_MAX, -INT_MAX}, {}, "old", -1},
    {"a 1000000000000000000000000000000000000000.0;", "a", {}, {kInf}, "old", -1},
    // A label line: its name, and the offset of the ':'.
    {"L2:\nwait 1;", "L2", {}, {}, "old", 2},
    // Strings: no escapes, line feeds kept, the last one wins, an empty
    // pair clears.
    {"text \"two\nlines\", 4;", "text", {4}, {}, "two\nlines", -1},
    {"a \"x\" \"y\";", "a", {}, {}, "y", -1},
    {"a \"\";", "a", {}, {}, "", -1},
    {"a \"\x95\x5c\x8e\xa6\";", "a", {}, {}, "\x95\x5c\x8e\xa6", -1},
    // Up to 16 of each kind; the rest is read and dropped.
    {"a 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18;", "a",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {}, "old", -1},
    {"a 1.0 2.0 3.0 4.0 5.0 6.0 7.0 8.0 9.0 10.0 11.0 12.0 13.0 14.0 15.0 16.0 17.0 18.0;", "a", {},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "old", -1},
    // The end of the text ends the command, the word or the string.
    {"wait 5", "wait", {5}, {}, "old", -1},
    {"stop", "stop", {}, {}, "old", -1},
    {"a 1.25", "a", {}, {1.25f}, "old", -1},
    {"say \"runs off", "say", {}, {}, "runs off", -1},
    {"", "", {}, {}, "old", -1},
    {"  \r\n ;; ", "", {}, {}, "old", -1},
    {"\n// only a comment", "", {}, {}, "old", -1},
    {"\n/* an open comment", "", {}, {}, "old", -1},
    {"\n\xe3\x81\x82 \x81\x40;", "", {}, {}, "old", -1},
};

TEST(ReadCommand, ReadsWordAndArguments)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.text);
        const ExactText text(c.text);
        FillArgs();
        char word[SCRIPT_WORD_SIZE];
        const s32 next = Script_ReadCommand(text.bytes(), text.size(), 0, word);

        EXPECT_STREQ(word, c.word);
        EXPECT_EQ(next, c.next < 0 ? text.size() : c.next);
        for (s32 n = 0; n < SCRIPT_ARG_COUNT; ++n) {
            const s32 expected = n < static_cast<s32>(c.ints.size()) ? c.ints[n] : kOldInt;
            EXPECT_EQ(ScriptArgs.i[n], expected) << "i[" << n << "]";
        }
        for (s32 n = 0; n < SCRIPT_ARG_COUNT; ++n) {
            const f32 expected = n < static_cast<s32>(c.floats.size()) ? c.floats[n] : kOldFloat;
            EXPECT_EQ(ScriptArgs.f[n], expected) << "f[" << n << "]";
        }
        EXPECT_STREQ(ScriptArgs.str, c.str);
    }
}

TEST(ReadCommand, LongWordsAndStringsAreCutNumbersAreNot)
{
    const std::string longWord(40, 'w');
    const std::string longString(300, 's');
    const ExactText text(longWord + " \"" + longString + "\";");
    char word[SCRIPT_WORD_SIZE];
    const s32 next = Script_ReadCommand(text.bytes(), text.size(), 0, word);

    EXPECT_EQ(std::string(word), longWord.substr(0, SCRIPT_WORD_SIZE - 1));
    EXPECT_EQ(std::string(ScriptArgs.str), longString.substr(0, SCRIPT_STR_SIZE - 1));
    EXPECT_EQ(next, text.size());

    // Numbers keep their value however many digits they are written with.
    const std::string zeros(200, '0');
    const ExactText numbers("a " + zeros + "12 " + zeros + "1.5;");
    Script_ReadCommand(numbers.bytes(), numbers.size(), 0, word);
    EXPECT_EQ(ScriptArgs.i[0], 12);
    EXPECT_EQ(ScriptArgs.f[0], 1.5f);
}

// The words of every command of a text, read one after another.
std::vector<std::string> Words(std::string_view source)
{
    const ExactText text(source);
    std::vector<std::string> words;
    char word[SCRIPT_WORD_SIZE];
    for (s32 offset = 0; offset < text.size();) {
        offset = Script_ReadCommand(text.bytes(), text.size(), offset, word);
        if (word[0]) {
            words.push_back(word);
        }
    }
    return words;
}

TEST(ReadCommand, CommentsBetweenCommands)
{
    using Words_ = std::vector<std::string>;
    // After a ';' or a blank line a comment is skipped.
    EXPECT_EQ(Words("wait 1;\n// note 5\nstop ;"), (Words_{"wait", "stop"}));
    EXPECT_EQ(Words("wait 1\n\n// note 5\nstop ;"), (Words_{"wait", "stop"}));
    EXPECT_EQ(Words("a 1; /* b 2; */ c ;\n/* x */ d ;"), (Words_{"a", "c", "d"}));
    // Right after a command's own line feed, or at the start of the text, the
    // comment's first byte is skipped untested and its words are read.
    EXPECT_EQ(Words("wait 1\n// note 5\nstop ;"), (Words_{"wait", "note", "stop"}));
    EXPECT_EQ(Words("// note 5\nstop ;"), (Words_{"note", "stop"}));
    // A label line is a word of its own.
    EXPECT_EQ(Words("L2:\nwait 1;"), (Words_{"L2", "wait"}));
}

TEST(ReadCommand, OffsetsOutsideTheTextEndIt)
{
    const ExactText text("wait 1;");
    char word[SCRIPT_WORD_SIZE];
    EXPECT_EQ(Script_ReadCommand(text.bytes(), text.size(), text.size(), word), text.size());
    EXPECT_STREQ(word, "");
    EXPECT_EQ(Script_ReadCommand(text.bytes(), text.size(), -5, word), text.size());
    EXPECT_EQ(Script_ReadCommand(text.bytes(), text.size(), 1000, word), text.size());
    EXPECT_STREQ(word, "");
}

struct LabelCase {
    const char* text;
    const char* name;
    s32 expected;
};

// The label search as a plain scan of the text: what the index must answer.
s32 ScanForLabel(const std::string& text, const std::string& name)
{
    const std::string pattern = name + ":";
    const s32 size = static_cast<s32>(text.size());
    auto at = [&](s32 p, char a, char b) { return p + 1 < size && text[p] == a && text[p + 1] == b; };
    auto matches = [&](s32 p) { return text.compare(static_cast<std::size_t>(p), pattern.size(), pattern) == 0; };
    if (matches(0)) {
        return static_cast<s32>(pattern.size());
    }
    for (s32 p = 1; p < size; ++p) {
        if (at(p, '/', '/')) {
            while (p < size && text[p] != '\n') {
                ++p;
            }
        } else if (at(p, '/', '*') && !(text[p - 1] == '*')) {
            do {
                ++p;
            } while (p < size && !(text[p - 1] == '*' && text[p] == '/'));
        }
        if (p < size && matches(p)) {
            return p + static_cast<s32>(pattern.size());
        }
    }
    return -1;
}

s32 FindInText(std::string_view bytes, const char* name)
{
    const auto text = std::make_unique<ScriptText>();
    Script_SetText(text.get(), bytes.data(), static_cast<s32>(bytes.size()));
    return Script_FindLabel(text.get(), name);
}

TEST(FindLabel, FindsFirstOccurrence)
{
    const LabelCase cases[] = {
        {"A1: x", "A1", 3},
        // Inside a longer word, or a string, it is found all the same.
        {"x XA1: A1:", "A1", 6},
        {"bra \"A1:\"; A1:", "A1", 8},
        // Comments are passed over, except one at offset 0.
        {"x // A1:\nA1: y", "A1", 12},
        {"x /* A1: */ A1:", "A1", 15},
        {"// A1:\nA1:", "A1", 6},
        // Missing, or cut off by the end of the text.
        {"A1", "A1", -1},
        {"x A1", "A1", -1},
        {"x /* A1:", "A1", -1},
        {"x // A1:", "A1", -1},
        {"", "A1", -1},
        // Names no label line could carry are never found.
        {"a b: x", "a b", -1},
        {"x: y", "", -1},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FindInText(c.text, c.name), c.expected);
    }
}

// The index answers as the scan does, for every name in texts made of the
// bytes that matter to comments, labels and words.
TEST(FindLabel, IndexAgreesWithAScanOfTheText)
{
    const char alphabet[] = "AB1:/*\n x\";";
    u32 seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (s32 round = 0; round < 400; ++round) {
        std::string text;
        const u32 length = next() % 48;
        for (u32 n = 0; n < length; ++n) {
            text += alphabet[next() % (sizeof(alphabet) - 1)];
        }
        const auto slot = std::make_unique<ScriptText>();
        Script_SetText(slot.get(), text.data(), static_cast<s32>(text.size()));
        for (std::size_t from = 0; from < text.size(); ++from) {
            for (std::size_t size = 1; size <= 4 && from + size <= text.size(); ++size) {
                const std::string name = text.substr(from, size);
                if (name.find_first_of(" \n;\":") != std::string::npos) {
                    continue;
                }
                ASSERT_EQ(Script_FindLabel(slot.get(), name.c_str()), ScanForLabel(text, name))
                    << "text \"" << text << "\" name \"" << name << "\"";
            }
        }
    }
}

// Every label the sample scripts name, and every string they pass, is
// found where a scan of the text finds it.
TEST(FindLabel, SampleScriptsBranchWhereAScanWould)
{
    s32 files = 0;
    s32 names = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SAMPLE_SCRIPTS)) {
        if (entry.path().extension() != ".stx") {
            continue;
        }
        ++files;
        const std::string bytes = lvtest::ReadFile(entry.path().string());
        const auto text = std::make_unique<ScriptText>();
        ASSERT_TRUE(Script_SetText(text.get(), bytes.data(), static_cast<s32>(bytes.size())));
        char word[SCRIPT_WORD_SIZE];
        for (s32 offset = 0; offset < text->size;) {
            ScriptArgs.str[0] = '\0';
            const s32 next = Script_ReadCommand(text->bytes, text->size, offset, word);
            if (word[0] == '\0' || next <= offset) {
                break;
            }
            const bool label = next < text->size && text->bytes[next] == ':';
            const std::string name = label ? std::string(word) : std::string(ScriptArgs.str);
            if (!name.empty()) {
                ++names;
                EXPECT_EQ(Script_FindLabel(text.get(), name.c_str()), ScanForLabel(bytes, name))
                    << entry.path() << ": " << name;
            }
            offset = label ? next + 1 : next;
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_GT(names, 0);
}

} // namespace
