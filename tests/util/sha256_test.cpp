#include <gtest/gtest.h>

#include <string>

#include "util/sha256.h"

using namespace navdigest;

namespace {

// The FIPS 180-4 examples, and a million 'a' (one padding block of its own).
TEST(Sha256, KnownAnswers)
{
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(sha256_hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Pieces of every size from 1 to 130 give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole)
{
    std::string text;
    for (int i = 0; i < 1000; ++i) text += static_cast<char>(i * 7 + 3);
    const std::string whole = sha256_hex(text);
    for (size_t piece = 1; piece <= 130; ++piece) {
        Sha256 sha;
        for (size_t at = 0; at < text.size(); at += piece) sha.update(text.data() + at, std::min(piece, text.size() - at));
        EXPECT_EQ(sha.hex(), whole) << piece;
    }
}

}  // namespace
