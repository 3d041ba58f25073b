/*
 * Tests the driver client's helpers: bounded string copying, the texts looked up for value codes,
 * the driver version gate, and the recursive, shareable lock section.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <atomic>
#include <thread>

#include "driver_client/CopyStringBounded.h"
#include "driver_client/KivRecordReaders.h"
#include "driver_client/LockSection.h"

namespace
{

TEST(CopyStringBounded, CopiesAtMostSizeLessOneAndAlwaysTerminates)
{
    struct Case
    {
        std::string source;
        std::size_t size;
        std::string expected;
    };
    // In the first row, 45 characters copied into a width of 40 keep 39 and put the terminator at
    // index 39, so index 40 stays '#'. A width of 1 keeps no characters, only the terminator.
    const Case cases[] = {
        {std::string(45, 'a'), 40, std::string(39, 'a')},
        {std::string(39, 'b'), 40, std::string(39, 'b')},
        {"Ondine", 40, "Ondine"},
        {"", 40, ""},
        {"xyz", 1, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source + " / " + std::to_string(c.size));
        // Index c.size is read after the copy, so every size in the table must be at most
        // KIV_NAME_SIZE.
        char field[KIV_NAME_SIZE + 1];
        std::memset(field, '#', sizeof(field));
        char* end = CopyStringBounded(field, c.source.c_str(), c.size);
        EXPECT_EQ(c.expected, std::string(field));
        EXPECT_EQ(field + c.expected.size(), end);
        EXPECT_EQ('\0', *end);
        // Nothing past the field's width is touched.
        EXPECT_EQ('#', field[c.size]);
    }
}

TEST(CopyStringBounded, SizeZeroWritesNothing)
{
    char field[4] = {'#', '#', '#', '#'};
    // A zero width or a null destination returns nullptr. A null source still terminates the field
    // and returns its start.
    EXPECT_EQ(nullptr, CopyStringBounded(field, "abc", 0));
    EXPECT_EQ('#', field[0]);
    EXPECT_EQ(nullptr, CopyStringBounded(nullptr, "abc", 4));
    EXPECT_EQ(field, CopyStringBounded(field, nullptr, 4));
    EXPECT_EQ('\0', field[0]);
}

TEST(KivRecords, TextsOfValueCodes)
{
    EXPECT_STREQ("SYT", SynchModeTypeText(SynchModeType_SYT_2));
    EXPECT_STREQ("SYT", SynchModeTypeText(SynchModeType_SYT_3));
    // Two distinct codes can share one text, and codes without a text give an empty string.
    EXPECT_NE(SynchModeType_SYT_2, SynchModeType_SYT_3);
    EXPECT_STREQ("Digital Input", SynchModeTypeText(4));
    EXPECT_STREQ("", SynchModeTypeText(7));
    EXPECT_STREQ("External", DomainSynchModeText(DomainSynch_External));
    EXPECT_STREQ("connect failed", PlugStateText(PlugState_ConnectFailed));
    EXPECT_STREQ("", PlugStateText(2));
    EXPECT_STREQ("Channel number has changed because of bus reset.",
                 PlugErrorCodeText(KIV_ERR_CHANNEL_CHANGED_BY_BUS_RESET));
    EXPECT_STREQ("", PlugErrorCodeText(KIV_ERR_DEVICE_IN_USE));
}

TEST(KivRecords, VersionGateNeedsTwoBytesMajorTwoAndTheMinimumMinor)
{
    _KIV_DRIVER_VERSION version{2, 13, {}};
    // The second argument must be at least 2, so 1 fails. The major must be exactly 2, so 3 fails
    // even with minor 20. The minor must reach the third argument, so 13 passes against 13 and
    // fails against 14.
    EXPECT_TRUE(IsSupportedKivVersion(version, 12, 13));
    EXPECT_FALSE(IsSupportedKivVersion(version, 12, 14));
    EXPECT_TRUE(IsSupportedKivVersion(version, 2, 13));
    EXPECT_FALSE(IsSupportedKivVersion(version, 1, 13));
    EXPECT_FALSE(IsSupportedKivVersion(_KIV_DRIVER_VERSION{3, 20, {}}, 12, 13));
}

TEST(LockSection, IsRecursiveAndASharedSectionOutlivesItsFirstOwner)
{
    CLockSection shared;
    {
        CLockSection lock;
        lock.Init();
        CLockScope outer(lock);
        CLockScope inner(lock);
        // shared joins lock's section while lock is entered twice, and must keep the section alive
        // after lock is destroyed.
        shared.Share(lock);
    }
    // The first owner is gone; the section still works and excludes another thread.
    shared.Enter();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        CLockScope scope(shared);
        entered = true;
    });
    // The other thread is blocked entering the section held here, so the flag stays false until
    // Leave.
    EXPECT_FALSE(entered);
    shared.Leave();
    other.join();
    EXPECT_TRUE(entered);
}

} // namespace
