/*
 * Computes SHA-256 digests as hexadecimal text, decodes base64 and checks Ed25519 signatures
 * through OpenSSL. The functions share no state and can be called in any order. OpenSSL objects
 * and files are held in unique_ptr with the small deleters below, so early returns release them. A
 * signature held as base64 has to go through base64Decode() before ed25519Verify(), which takes
 * raw bytes.
 */
#include "platform/signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <array>
#include <cstdio>
#include <memory>

namespace kelvora::platform {

namespace {

struct BioFree
{
    void operator()(BIO *b) const { BIO_free(b); }
};
struct KeyFree
{
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree
{
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
struct FileClose
{
    void operator()(FILE *f) const { std::fclose(f); }
};

// Writes the high half of a byte first: 0xA7 becomes "a7". The bytes must be unsigned, or the
// shift could give a negative index.
std::string hex(const unsigned char *bytes, unsigned length)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

} // namespace

std::string sha256Hex(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return hex(digest, length);
}

std::optional<std::string> sha256File(const std::string &path)
{
    std::unique_ptr<FILE, FileClose> f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return std::nullopt;
    // Hashing in blocks keeps memory use fixed whatever the size of the file.
    std::array<char, 65536> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f.get())) > 0)
        EVP_DigestUpdate(ctx.get(), buffer.data(), n);
    // fread returns 0 both at the end and on an error; without this check a partly read file would
    // give a digest that looks valid.
    if (std::ferror(f.get()))
        return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(ctx.get(), digest, &length);
    return hex(digest, length);
}

std::optional<std::string> base64Decode(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    // EVP_DecodeBlock tolerates white space at the ends of its input, so the alphabet is checked
    // here first.
    for (char ch : text) {
        const bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')
                        || ch == '+' || ch == '/' || ch == '=';
        if (!ok)
            return std::nullopt;
    }
    std::string out(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
    if (n < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "TQ==" gives n = 3, and taking off 2 leaves
    // the single byte "M". "TWFu" has no padding and keeps all 3.
    size_t padding = 0;
    if (text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

bool ed25519Verify(std::string_view publicKeyPem, std::string_view message, std::string_view signature)
{
    if (signature.size() != 64)
        return false;
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(publicKeyPem.data(), static_cast<int>(publicKeyPem.size())));
    if (!bio)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // The type is checked because a PEM public key block can equally hold an RSA or EC key.
    if (!key || !EVP_PKEY_is_a(key.get(), "ED25519"))
        return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument is null because Ed25519 does its own hashing; OpenSSL refuses an
    // explicit digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Compared with 1 exactly, since errors can come back as negative values, which would count as
    // true.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char *>(message.data()), message.size())
           == 1;
}

// Signer and checker must build the same bytes: dir "a\1" with list "x" gives the prefix line, the
// line a\1, then x with no newline added.
std::string updateListMessage(std::string_view dir, std::string_view listText)
{
    return "kelvora-update-list\n" + std::string(dir) + "\n" + std::string(listText);
}

} // namespace kelvora::platform
