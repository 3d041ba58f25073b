/*
 * Tests the handle table's lifetime rules, the per-thread last error and bounded formatting. Probe
 * records its own destruction, so a test can see when the last reference is dropped.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/base/StringBounded.h"

namespace win
{
namespace
{

struct Probe : KernelObject
{
    explicit Probe(bool* destroyed) : m_destroyed(destroyed) {}
    ~Probe() override { *m_destroyed = true; }
    bool* m_destroyed;
};

TEST(Handles, ValuesAreNeverReusedAndStaleHandlesFail)
{
    bool destroyed = false;
    HANDLE first = InsertHandle(std::make_shared<Probe>(&destroyed));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(destroyed);

    HANDLE second = InsertHandle(std::make_shared<Probe>(&destroyed));
    // A new handle gets a new value, so the closed one stays stale instead of naming the second
    // object.
    EXPECT_NE(HandleValue(first), HandleValue(second));
    EXPECT_EQ(LookupHandle(first), nullptr);
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(second));
}

TEST(Handles, ObjectLivesWhileAnotherOwnerHoldsIt)
{
    bool destroyed = false;
    auto object = std::make_shared<Probe>(&destroyed);
    HANDLE handle = InsertHandle(object);
    EXPECT_EQ(LookupHandleAs<Probe>(handle), object);
    CloseHandle(handle);
    EXPECT_FALSE(destroyed);
    // CloseHandle already dropped the table's reference; releasing the test's own reference
    // destroys the Probe.
    object.reset();
    EXPECT_TRUE(destroyed);
}

TEST(LastError, IsPerThread)
{
    SetLastError(1234);
    DWORD other = 0;
    // A fresh thread starts with last error 0, whatever this thread set.
    std::thread([&] { other = GetLastError(); }).join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 1234u);
}

TEST(StringBounded, FormatReportsTruncation)
{
    char buf[8];
    EXPECT_TRUE(FormatBounded(buf, sizeof buf, "%s", "1234567"));
    EXPECT_STREQ(buf, "1234567");
    // Eight characters need nine bytes, so the text is cut to seven and false is returned.
    EXPECT_FALSE(FormatBounded(buf, sizeof buf, "%s", "12345678"));
    EXPECT_STREQ(buf, "1234567");
    EXPECT_FALSE(FormatBounded(buf, 0, "x"));
    const char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(BoundedLength(field, sizeof field), 4u);
    EXPECT_EQ(BoundedLength("ab", 4), 2u);
}

} // namespace
} // namespace win
