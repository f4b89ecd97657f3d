/*
 * Tests TIEBufferedReadStream, a read-only buffered view over another TStream, plus one
 * TMemoryStream edge case. The fixture fills a memory stream so that the byte at each absolute
 * position is known through At, and leaves that stream at kOrigin. The constructor's third
 * argument chooses the position origin: true counts positions from where the source stood when the
 * stream was built, and false keeps the source's absolute positions. The tests cover reads across
 * buffer refills, each seek origin, how often the source is read, behaviour at and past the end,
 * and the refusal to write.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "base/errors.h"
#include "formats/streams.h"

namespace velkaro {
namespace {

// A source of 20,000 bytes whose value is the index modulo 251, read through an 8 KiB buffer
// that starts at source position 100.
class BufferedReadStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<uint8_t> bytes(kSize);
        // With a period of 251, which does not divide 8192, a byte taken from the wrong buffer
        // offset differs from the expected value.
        for (int i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
        source_.WriteBuffer(bytes.data(), kSize);
        // A relative stream takes this position, 100, as its position 0.
        source_.SetPosition(kOrigin);
    }
    static uint8_t At(int64_t absolute) { return static_cast<uint8_t>(absolute % 251); }
    // Returns only the bytes the read delivered, and optionally their count.
    std::vector<uint8_t> ReadBytes(TStream& stream, int64_t count, int64_t* delivered = nullptr) {
        std::vector<uint8_t> out(static_cast<size_t>(count));
        const int64_t n = stream.Read(out.data(), count);
        if (delivered) *delivered = n;
        out.resize(static_cast<size_t>(n));
        return out;
    }

    static constexpr int kSize = 20000;
    static constexpr int kOrigin = 100;
    TMemoryStream source_;
};

TEST_F(BufferedReadStreamTest, RelativeOriginAndReadsAcrossRefills) {
    // Relative mode: position 0 is source byte 100 and Size is 20000 - 100 = 19900.
    TIEBufferedReadStream stream(source_, 8192, true);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Size(), kSize - kOrigin);

    // One-byte reads walk over the first buffer boundary without a gap.
    stream.SetPosition(8190);
    // Relative positions 8190 to 8193 span the end of the first 8192-byte buffer, so the last two
    // bytes need a refill; they are source bytes 8290 to 8293.
    for (int64_t i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        ASSERT_EQ(stream.Read(&byte, 1), 1);
        EXPECT_EQ(byte, At(kOrigin + 8190 + i));
    }
    // A long read spanning two refills delivers the source bytes in order.
    stream.SetPosition(100);
    // Reads relative 100 to 17099, which is source 200 to 17199, and leaves the position at 17100.
    const std::vector<uint8_t> block = ReadBytes(stream, 17000);
    ASSERT_EQ(block.size(), 17000u);
    for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block[i], At(kOrigin + 100 + i)) << i;
    EXPECT_EQ(stream.Position(), 17100);
}

TEST_F(BufferedReadStreamTest, SeekOrigins) {
    TIEBufferedReadStream stream(source_, 8192, true);
    // 50 from the start, then back 20, gives 30, which is source byte 130.
    EXPECT_EQ(stream.Seek(50, TSeekOrigin::soBeginning), 50);
    EXPECT_EQ(stream.Seek(-20, TSeekOrigin::soCurrent), 30);
    uint8_t byte = 0;
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, At(kOrigin + 30));
    // From the end the offset counts backwards from the source's size.
    EXPECT_EQ(stream.Seek(10, TSeekOrigin::soEnd), kSize - 10 - kOrigin);
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, At(kSize - 10));
}

TEST_F(BufferedReadStreamTest, SeeksInsideTheBufferReadTheSourceNoMore) {
    // Counts Read calls on the source so each buffer refill can be seen.
    struct TCountingStream : TMemoryStream {
        int reads = 0;
        int64_t Read(void* buffer, int64_t count) override {
            ++reads;
            return TMemoryStream::Read(buffer, count);
        }
    } counting;
    std::vector<uint8_t> bytes(kSize);
    for (int i = 0; i < kSize; ++i) bytes[i] = static_cast<uint8_t>(i % 251);
    counting.WriteBuffer(bytes.data(), kSize);
    counting.SetPosition(0);

    // Absolute mode over a source at 0, so positions equal source offsets.
    TIEBufferedReadStream stream(counting, 8192, false);
    uint8_t byte = 0;
    // Every position from 0 to 7994, in steps of 7, lies in the first 8192-byte buffer, so only
    // the first fill reads the source.
    for (int64_t at = 0; at < 8000; at += 7) {
        stream.Seek(at, TSeekOrigin::soBeginning);
        ASSERT_EQ(stream.Read(&byte, 1), 1);
        ASSERT_EQ(byte, At(at));
    }
    EXPECT_EQ(counting.reads, 1);
    // Past the buffered bytes, and back before them, the buffer is filled anew.
    stream.Seek(9000, TSeekOrigin::soBeginning);
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, At(9000));
    stream.Seek(10, TSeekOrigin::soBeginning);
    stream.Read(&byte, 1);
    EXPECT_EQ(byte, At(10));
    EXPECT_EQ(counting.reads, 3);
}

TEST_F(BufferedReadStreamTest, ReadsStopAtTheEnd) {
    TIEBufferedReadStream stream(source_, 8192, false);
    // In absolute mode a new stream reports the source's position, 100.
    EXPECT_EQ(stream.Position(), kOrigin);  // absolute: the origin is 0
    // Only 5 of the 100 requested bytes remain, and the last of them is source byte 19999.
    stream.SetPosition(kSize - 5);
    int64_t delivered = 0;
    const std::vector<uint8_t> tail = ReadBytes(stream, 100, &delivered);
    EXPECT_EQ(delivered, 5);
    EXPECT_EQ(tail.back(), At(kSize - 1));
    EXPECT_EQ(ReadBytes(stream, 1).size(), 0u);
    // Positions past the end, and zero-count reads, deliver nothing without raising.
    stream.SetPosition(kSize + 50);
    EXPECT_EQ(ReadBytes(stream, 10).size(), 0u);
    EXPECT_EQ(ReadBytes(stream, 0).size(), 0u);
}

TEST_F(BufferedReadStreamTest, WritingRaises) {
    TIEBufferedReadStream stream(source_, 8192, true);
    const uint8_t byte = 1;
    // Write must raise EStreamError with exactly this message; FAIL catches a write that is
    // accepted.
    try {
        stream.Write(&byte, 1);
        FAIL() << "write accepted";
    } catch (const EStreamError& error) {
        EXPECT_STREQ(error.what(), "TIEBufferedReadStream cannot write!");
    }
}

// Negative positions read zero bytes and leave the output buffer untouched.
TEST(MemoryStream, PositionBeforeTheStartReadsNothing) {
    TMemoryStream stream;
    const uint8_t bytes[4] = {1, 2, 3, 4};
    stream.WriteBuffer(bytes, 4);
    for (int64_t position : {int64_t{-1}, int64_t{-4096}}) {
        stream.SetPosition(position);
        uint8_t out[4] = {};
        EXPECT_EQ(stream.Read(out, 4), 0) << position;
        EXPECT_EQ(out[0], 0);
    }
}

}  // namespace
}  // namespace velkaro
