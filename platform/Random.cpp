/*
 * Fills the buffer from OpenSSL's generator in pieces of at most INT_MAX bytes, since RAND_bytes
 * takes an int length, and stops at the first failure.
 */
#include "platform/Random.h"

#include <climits>
#include <openssl/rand.h>

bool RandomBytes(void* buffer, std::size_t length)
{
    auto* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        const int piece =
            length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
        if (RAND_bytes(out, piece) != 1) {
            return false;
        }
        out += piece;
        length -= static_cast<std::size_t>(piece);
    }
    return true;
}
