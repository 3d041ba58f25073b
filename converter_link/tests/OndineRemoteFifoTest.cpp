/*
 * Tests CMessageFifo, a byte ring. A ring allocated with N bytes holds at most N−1, and Write and
 * Read move either all the bytes asked for or none. Find reports how far a byte lies from the read
 * position, even past the end of the ring. A fifo that never got a ring refuses writes and reads.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "converter_link/MessageFifo.h"

namespace
{

TEST(MessageFifo, HoldsAtMostCapacityMinusOneAndWritesAllOrNothing)
{
    CMessageFifo fifo;
    ASSERT_TRUE(fifo.Allocate(4096));
    std::vector<win::BYTE> bytes(4096, 0x55);

    EXPECT_FALSE(fifo.Write(bytes.data(), 4096));
    EXPECT_EQ(fifo.GetCount(), 0u);
    EXPECT_TRUE(fifo.Write(bytes.data(), 4095));
    EXPECT_EQ(fifo.GetCount(), 4095u);
    EXPECT_FALSE(fifo.Write(bytes.data(), 1));
    EXPECT_EQ(fifo.GetCount(), 4095u);
}

TEST(MessageFifo, ReadFindAndDiscardWrapAroundTheRing)
{
    CMessageFifo fifo;
    ASSERT_TRUE(fifo.Allocate(8));
    std::vector<win::BYTE> first = {1, 2, 3, 4, 5};
    ASSERT_TRUE(fifo.Write(first.data(), 5));
    win::BYTE out[8] = {};
    ASSERT_TRUE(fifo.Read(out, 4));
    EXPECT_EQ(out[3], 4);

    // The next bytes run over the end of the ring.
    std::vector<win::BYTE> second = {0xF0, 7, 0xF7, 9, 10};
    ASSERT_TRUE(fifo.Write(second.data(), 5));
    win::DWORD offset = 0;
    ASSERT_TRUE(fifo.Find(0xF7, &offset));
    // After four of the five first bytes are read, byte 5 sits at offset 0, so 0xF7 lies at offset
    // 3 even though it sits past the end of the ring.
    EXPECT_EQ(offset, 3u);
    EXPECT_FALSE(fifo.Find(0x42, &offset));

    EXPECT_FALSE(fifo.Read(out, 7)); // only six held: nothing taken
    EXPECT_EQ(fifo.GetCount(), 6u);
    // A null destination discards one byte, here the leftover 5, so the next read returns the
    // second batch whole.
    ASSERT_TRUE(fifo.Read(nullptr, 1));
    ASSERT_TRUE(fifo.Read(out, 5));
    EXPECT_EQ(std::vector<win::BYTE>(out, out + 5), second);
    EXPECT_EQ(fifo.GetCount(), 0u);
}

TEST(MessageFifo, WithoutARingTakesNothing)
{
    CMessageFifo fifo;
    win::BYTE byte = 1;
    EXPECT_FALSE(fifo.Write(&byte, 1));
    EXPECT_FALSE(fifo.Allocate(0));
    EXPECT_FALSE(fifo.Write(&byte, 1));
    EXPECT_FALSE(fifo.Read(&byte, 1));
}

} // namespace
