#include "Utility/OrbMD5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Hex(const u8 digest[16])
{
    std::string text;
    char part[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(part, sizeof(part), "%02x", digest[i]);
        text += part;
    }
    return text;
}

// Feeds the input in pieces of `piece` bytes (0: all at once).
std::string Digest(const std::string& input, std::size_t piece)
{
    MD5Context context;
    MD5Init(&context);
    const u8* bytes = reinterpret_cast<const u8*>(input.data());
    if (piece == 0) {
        MD5Update(&context, bytes, static_cast<u32>(input.size()));
    } else {
        for (std::size_t at = 0; at < input.size(); at += piece) {
            const std::size_t count = std::min(piece, input.size() - at);
            MD5Update(&context, bytes + at, static_cast<u32>(count));
        }
    }
    u8 digest[16];
    MD5Final(&context, digest);
    return Hex(digest);
}

struct Case {
    std::string input;
    const char* digest;
};

const Case kCases[] = {
    // RFC 1321, appendix A.5.
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    // Around the padding boundaries, and several blocks.
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
};

TEST(Md5Test, StandardDigestsWholeAndInPieces)
{
    for (const Case& c : kCases) {
        for (const std::size_t piece : {0, 1, 63, 64, 65}) {
            EXPECT_EQ(Digest(c.input, piece), c.digest) << "length " << c.input.size() << ", pieces of " << piece;
        }
    }
}

TEST(Md5Test, EmptyUpdateChangesNothing)
{
    MD5Context context {};
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const u8*>("abc"), 3);
    MD5Context before;
    std::memcpy(&before, &context, sizeof(context));
    MD5Update(&context, nullptr, 0);
    EXPECT_EQ(std::memcmp(&before, &context, sizeof(context)), 0);
}

} // namespace
