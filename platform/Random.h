// Cryptographically strong random bytes from OpenSSL's generator.
#pragma once

#include <cstddef>

/// Fills buffer with length random bytes. False when the generator fails.
bool RandomBytes(void* buffer, std::size_t length);
