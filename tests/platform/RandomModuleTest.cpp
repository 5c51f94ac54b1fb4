// Random bytes and module paths.
#include "platform/ModulePath.h"
#include "platform/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <openssl/rand.h>

namespace {

// Two 64-byte draws must differ, and the first must not stay all zero. A null buffer of length
// zero succeeds.
TEST(RandomBytes, FillsTheWholeBuffer)
{
    std::array<unsigned char, 64> first{};
    std::array<unsigned char, 64> second{};
    ASSERT_TRUE(RandomBytes(first.data(), first.size()));
    ASSERT_TRUE(RandomBytes(second.data(), second.size()));
    EXPECT_NE(first, second);
    // The last bytes are written too (64 zero bytes by chance: probability 2^-512).
    EXPECT_NE((std::array<unsigned char, 64>{}), first);
    EXPECT_TRUE(RandomBytes(nullptr, 0));
}

// Supplies an address that lies inside this executable, so ModulePathOf must give the same path as
// ExecutablePath.
void FunctionInThisProgram() {}

TEST(ModulePath, FindsTheProgramAndLibraries)
{
    const std::string program = ExecutablePath();
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&FunctionInThisProgram)), program);
    // RAND_bytes is defined in OpenSSL's libcrypto, so its address must map to that shared
    // library's absolute path.
    const std::string library = ModulePathOf(reinterpret_cast<const void*>(&RAND_bytes));
    EXPECT_NE(library.find("libcrypto"), std::string::npos) << library;
    EXPECT_EQ(library.front(), '/');
    EXPECT_EQ(ModulePathOf(nullptr), "");
}

} // namespace
