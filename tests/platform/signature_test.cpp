// SHA-256 and Ed25519 against published test vectors (FIPS 180-2, RFC 8032 test 1).

#include "platform/signature.h"

#include <gtest/gtest.h>

using namespace kelvora::platform;

namespace {

const char *const Rfc8032Key = "-----BEGIN PUBLIC KEY-----\n"
                               "MCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n"
                               "-----END PUBLIC KEY-----\n";
const char *const Rfc8032Signature =
    "5VZDAMNgrHKQhuLMgG6CioSHfx645dl02HPgZSJJAVVfuIIVkKM7rMYeOXAc+bRr0lv18FlbviRlUUFDjnoQCw==";

} // namespace

TEST(Signature, Sha256)
{
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // A file that cannot be read gives no digest, which keeps it apart from an empty input, whose
    // digest is checked above.
    EXPECT_FALSE(sha256File("/nonexistent/kelvora"));
}

TEST(Signature, Ed25519AcceptsOnlyTheSignedMessage)
{
    const auto signature = base64Decode(Rfc8032Signature);
    ASSERT_TRUE(signature);
    ASSERT_EQ(signature->size(), 64u);
    EXPECT_TRUE(ed25519Verify(Rfc8032Key, "", *signature));
    EXPECT_FALSE(ed25519Verify(Rfc8032Key, "x", *signature));
    std::string flipped = *signature;
    // One changed bit keeps the length at 64 bytes, so only the verification itself can refuse it;
    // the 63-byte signature below covers a wrong length.
    flipped[10] ^= 1;
    EXPECT_FALSE(ed25519Verify(Rfc8032Key, "", flipped));
    EXPECT_FALSE(ed25519Verify(Rfc8032Key, "", signature->substr(0, 63)));
    // A key that cannot be parsed makes the answer false, the same as a signature that does not
    // match.
    EXPECT_FALSE(ed25519Verify("not a key", "", *signature));
    EXPECT_FALSE(ed25519Verify("", "", *signature));
}

TEST(Signature, Base64RefusesWhatIsNotPlainBase64)
{
    EXPECT_EQ(base64Decode("YWJj"), "abc");
    EXPECT_EQ(base64Decode("YQ=="), "a");
    // "YW J" and "Y*Jj" have a valid length of four, so they are refused for their characters;
    // "YWJ" lacks its padding, and even a trailing line break is not skipped.
    for (const char *bad : {"", "YWJ", "YW J", "YWJj\n", "Y*Jj"})
        EXPECT_FALSE(base64Decode(bad)) << bad;
}
