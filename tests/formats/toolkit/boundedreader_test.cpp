/*
 * Tests how TBoundedReader reads from a memory stream, starting at the stream's position and
 * stopping at an end that is the stream's size or a smaller limit. A read that asks past that end
 * gives zeros, not stale or partial data, and sets HitEnd. Lengths, skips and seeks are clamped
 * into the data, and a stream positioned before its start counts as empty. Each test builds the
 * stream with StreamOf and inspects Position, Remaining and HitEnd after the reads.
 */
#include "formats/toolkit/boundedreader.h"

#include <gtest/gtest.h>

#include "support/byte_stream.h"

namespace velkaro {
namespace {

using testing::StreamOf;

TEST(BoundedReader, RecordIsZeroBeyondWhatWasThere) {
    TMemoryStream stream = StreamOf({1, 2, 3});
    TBoundedReader reader(stream);
    const auto record = reader.ReadRecord<8>();
    EXPECT_EQ(record, (std::array<uint8_t, 8>{1, 2, 3, 0, 0, 0, 0, 0}));
    // HitEnd is set because the record asked for 8 bytes and only 3 were there.
    EXPECT_TRUE(reader.HitEnd());
    EXPECT_EQ(reader.Remaining(), 0);
}

TEST(BoundedReader, RecordReadsOnlyTheCountAskedFor) {
    TMemoryStream stream = StreamOf({1, 2, 3, 4, 5});
    TBoundedReader reader(stream);
    EXPECT_EQ(reader.ReadRecord<4>(2), (std::array<uint8_t, 4>{1, 2, 0, 0}));
    EXPECT_EQ(reader.Position(), 2);
    EXPECT_FALSE(reader.HitEnd());
    // A negative count reads nothing and leaves the position at 2.
    EXPECT_EQ(reader.ReadRecord<2>(-1), (std::array<uint8_t, 2>{0, 0}));
    // The count is capped at the record size N. Only 2 bytes, 3 and 4, are read from position 2.
    EXPECT_EQ(reader.ReadRecord<2>(100), (std::array<uint8_t, 2>{3, 4}));  // at most N
}

TEST(BoundedReader, ZeroFilledReadClearsStaleBytes) {
    TMemoryStream stream = StreamOf({7, 8});
    TBoundedReader reader(stream);
    std::vector<uint8_t> buffer(5, 0xAA);
    EXPECT_EQ(reader.ReadZeroFilled(buffer), 2);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{7, 8, 0, 0, 0}));
    EXPECT_TRUE(reader.HitEnd());
}

TEST(BoundedReader, ReadBytesAllocatesOnlyWhatRemains) {
    TMemoryStream stream = StreamOf({1, 2, 3, 4});
    TBoundedReader reader(stream);
    reader.Skip(1);
    // A size claimed by a file: a vector of 2^50 bytes could never be had.
    const std::vector<uint8_t> bytes = reader.ReadBytes(int64_t{1} << 50);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 3, 4}));
    EXPECT_TRUE(reader.HitEnd());
    EXPECT_TRUE(reader.ReadBytes(-3).empty());
}

TEST(BoundedReader, EndBeforeTheStreamsEndIsNeverPassed) {
    TMemoryStream stream = StreamOf({1, 2, 3, 4, 5, 6});
    // The end of 3 is absolute. Reads stop there, and the stream's own position stays at 3 even
    // when more bytes follow.
    TBoundedReader reader(stream, 3);
    EXPECT_EQ(reader.End(), 3);
    EXPECT_EQ(reader.Remaining(), 3);
    EXPECT_EQ(reader.ReadBytes(10), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(reader.U8(), 0);
    EXPECT_EQ(stream.Position(), 3);
    // An end beyond the stream is the stream's end.
    EXPECT_EQ(TBoundedReader(stream, 1000).End(), 6);
}

TEST(BoundedReader, TypedReadsInBothOrders) {
    TMemoryStream stream = StreamOf({0x12, 0x01, 0x02, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04, 0x01,
                                     0x02, 0x03, 0x04, 0x01, 0x02, 0x01, 0x02, 0x03, 0x04});
    TBoundedReader reader(stream);
    EXPECT_EQ(reader.U8(), 0x12);
    EXPECT_EQ(reader.U16LE(), 0x0201);
    EXPECT_EQ(reader.U16BE(), 0x0102);
    EXPECT_EQ(reader.U32LE(), 0x04030201u);
    EXPECT_EQ(reader.U32BE(), 0x01020304u);
    EXPECT_EQ(reader.U16(TByteOrder::BigEndian), 0x0102);
    EXPECT_EQ(reader.U32(TByteOrder::LittleEndian), 0x04030201u);
    // The seven reads use exactly all 19 bytes. Reaching the end without asking past it does not
    // set HitEnd; the next read does.
    EXPECT_FALSE(reader.HitEnd());
    EXPECT_EQ(reader.U8(), 0);
    EXPECT_TRUE(reader.HitEnd());
}

// A value only partly there is no value: 0, not half of one.
TEST(BoundedReader, TypedReadCutShortGivesZeroAndStopsAtTheEnd) {
    TMemoryStream stream = StreamOf({0xAB, 0xCD, 0xEF});
    TBoundedReader reader(stream);
    reader.Skip(1);
    // Only 2 of the 4 bytes are left, so the value is 0. The position still moves to the end.
    EXPECT_EQ(reader.U32LE(), 0u);
    EXPECT_TRUE(reader.HitEnd());
    EXPECT_EQ(reader.Position(), 3);
}

TEST(BoundedReader, SkipAndSeekStayInsideTheData) {
    TMemoryStream stream = StreamOf({1, 2, 3, 4});
    TBoundedReader reader(stream);
    reader.Skip(2);
    EXPECT_FALSE(reader.HitEnd());
    EXPECT_EQ(reader.U8(), 3);
    reader.Skip(100);
    EXPECT_TRUE(reader.HitEnd());
    EXPECT_EQ(reader.Position(), 4);
    reader.Seek(1);
    EXPECT_EQ(reader.U8(), 2);
    // Seeks are clamped into the range from 0 to the end: 2^40 becomes 4, and -7 becomes 0.
    reader.Seek(int64_t{1} << 40);
    EXPECT_EQ(reader.Position(), 4);
    reader.Seek(-7);
    EXPECT_EQ(reader.Position(), 0);
}

// A stream left before its start by a bad seek holds nothing to read; the memory stream
// itself would copy from before its block.
TEST(BoundedReader, PositionBeforeTheStartReadsNothing) {
    TMemoryStream stream = StreamOf({1, 2, 3, 4});
    stream.SetPosition(-2);
    TBoundedReader reader(stream);
    // A position of -2 leaves nothing to read, so every read below gives zeros or empty results
    // and sets HitEnd.
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_EQ(reader.ReadRecord<4>(), (std::array<uint8_t, 4>{}));
    EXPECT_EQ(reader.U16LE(), 0);
    EXPECT_TRUE(reader.ReadBytes(4).empty());
    EXPECT_TRUE(reader.HitEnd());
}

}  // namespace
}  // namespace velkaro
