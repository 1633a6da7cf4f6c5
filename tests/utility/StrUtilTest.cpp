/*
 * Checks the small text helpers that read numbers, keys and lines out of plain character data, and
 * the arithmetic helper beside them. The reader takes the address of a cursor and moves it, so
 * repeated calls walk through one text and end on its zero byte, where they give 0. Texts are
 * placed in heap blocks of exact size, so that a memory checker can notice a read past the end.
 */
#include "Utility/OrbStrUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A heap copy ending exactly at its zero byte, so a scan past it is caught.
std::unique_ptr<char[]> Exact(const std::string& text)
{
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    return copy;
}

TEST(KeyValueReader, ReadsTheNextWholeNumberAndMovesPastIt)
{
    struct Case {
        const char* text;
        int value;
        std::size_t cursorAt;
    };
    const std::string forty(40, '7');
    // Each row gives the value and where the cursor must stop. In "len=12ab rest" the value ends
    // at the a, but the cursor also passes the letters and stops at 8, on the space. The minus in
    // "x=-5" is no sign, so the value is 5.
    const Case cases[] = {
        {"  a=7", 7, 5},
        {"x=-5", 5, 4},
        {"#2.00\nFrom 10", 2, 2}, // stops at the point
        {"len=12ab rest", 12, 8}, // a letter ends the number
        {"LoopStart = 0x1F", 0, 16},
        {forty.c_str(), INT_MAX, 40}, // 31 digits kept, every digit passed
        {"no digits here", 0, 14},
        {"=-.", 0, 3},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        auto text = Exact(c.text);
        const char* cursor = text.get();
        EXPECT_EQ(STR_ReadKeyValue(&cursor), c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(cursor - text.get()), c.cursorAt) << c.text;
    }

    auto pair = Exact("loop=100 len=250");
    const char* cursor = pair.get();
    EXPECT_EQ(STR_ReadKeyValue(&cursor), 100);
    EXPECT_EQ(STR_ReadKeyValue(&cursor), 250);
    // Reading on at the end gives 0 again and leaves the cursor on the zero byte.
    EXPECT_EQ(STR_ReadKeyValue(&cursor), 0);
    EXPECT_EQ(*cursor, '\0');
}

TEST(KeyValueReader, KeysAreCopiedIntoTheirBufferCutToFit)
{
    auto text = Exact("  a=7 LoopStartPosition=42 tail");
    const char* cursor = text.get();
    char key[8];
    // The filling makes a missing terminator visible in the string comparisons.
    std::memset(key, 'x', sizeof(key));
    EXPECT_EQ(STR_ReadKeyValue(&cursor, key, sizeof(key)), 7);
    EXPECT_STREQ(key, "a");
    EXPECT_EQ(STR_ReadKeyValue(&cursor, key, sizeof(key)), 42);
    // Eight bytes hold seven characters and the zero; the rest of the key is dropped, yet its
    // number is still read.
    EXPECT_STREQ(key, "LoopSta");
    // A key that runs to the end of the text.
    EXPECT_EQ(STR_ReadKeyValue(&cursor, key, sizeof(key)), 0);
    EXPECT_STREQ(key, "tail");
    EXPECT_EQ(*cursor, '\0');
}

TEST(KeyValueReader, NextLineFindsTheStartOfTheFollowingLineWithinTheCount)
{
    auto text = Exact("ab\r\ncd");
    EXPECT_EQ(STR_NextLine(text.get(), 6), text.get() + 4);
    // The first three characters end at the carriage return, so no following line starts within
    // the count.
    EXPECT_EQ(STR_NextLine(text.get(), 3), nullptr);
    EXPECT_EQ(STR_NextLine(text.get(), 0), nullptr);
    auto blank = Exact("a\n\n\rb");
    // A run of line breaks counts as one, so blank lines are skipped and b is the start.
    EXPECT_EQ(STR_NextLine(blank.get(), 5), blank.get() + 4);
    // The text's end is the end of the scan, whatever the count says.
    auto last = Exact("ab");
    EXPECT_EQ(STR_NextLine(last.get(), 100), nullptr);

    auto padded = Exact(" \t x");
    EXPECT_EQ(STR_SkipBlank(padded.get()), padded.get() + 3);
    auto empty = Exact("");
    EXPECT_EQ(STR_SkipBlank(empty.get()), empty.get());
}

TEST(KeyValueReader, ApplyOpMultipliesDividesOrAdds)
{
    struct Case {
        int op;
        float a;
        float b;
        float result;
    };
    // Operation 1 multiplies, 2 divides and the others tried, 0 and 7, add. A divisor of 0.00001
    // of either sign counts as zero and gives 0, while 0.001 still divides to 1000.
    for (const Case& c : {Case{1, 2.0f, 3.5f, 7.0f}, Case{2, 1.0f, 4.0f, 0.25f}, Case{2, 1.0f, 0.00001f, 0.0f},
                          Case{2, 1.0f, -0.00001f, 0.0f}, Case{2, 1.0f, 0.001f, 1000.0f}, Case{0, 1.5f, 2.0f, 3.5f},
                          Case{7, 1.5f, -2.0f, -0.5f}}) {
        EXPECT_FLOAT_EQ(NUM_ApplyOp(c.op, c.a, c.b), c.result) << c.op << " " << c.a << " " << c.b;
    }
}

} // namespace
