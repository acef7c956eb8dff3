#pragma once

// SHA-256 digests and Ed25519 signature checks (OpenSSL), for what the program downloads.

#include <optional>
#include <string>
#include <string_view>

namespace kelvora::platform {

// The SHA-256 digest of the bytes, 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The same for a whole file; no value when it cannot be read.
std::optional<std::string> sha256File(const std::string &path);

// Standard base64 (padding required, no line breaks); no value for anything else.
std::optional<std::string> base64Decode(std::string_view text);

// True when signature (64 raw bytes) is an Ed25519 signature of message by the key in
// publicKeyPem (a PEM "PUBLIC KEY" block). A key of another type, a malformed key or
// signature, and a wrong signature all give false.
bool ed25519Verify(std::string_view publicKeyPem, std::string_view message, std::string_view signature);

// What the signature of an update list covers: a fixed prefix, the list request's
// product\version (so that a list cannot be replayed for another one) and the list text.
std::string updateListMessage(std::string_view dir, std::string_view listText);

} // namespace kelvora::platform
