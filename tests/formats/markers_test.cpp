/*
 * Tests TIEMarkerList: adding, inserting, replacing and deleting entries by index, with
 * out-of-range indices raising std::out_of_range; the 65,535-byte ceiling on a block; copies that
 * share no storage; how an EXIF APP1 block is recognised and deleted; and the order SortMarkers
 * gives. Every test builds its own list from literal byte blocks, so no test depends on another's
 * state.
 */
#include "formats/markers.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace velkaro {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// An APP2 block that starts with the 12-byte "ICC_PROFILE\0" signature. The sequence number sits
// at index 12, the chunk count of 3 at index 13, and one data byte follows. The sort test reads
// the sequence back from data[12].
std::vector<uint8_t> IccChunk(uint8_t sequence) {
    std::vector<uint8_t> data = Bytes(std::string("ICC_PROFILE\0", 12));
    data.push_back(sequence);
    data.push_back(3);  // chunk count
    data.push_back(0xAB);
    return data;
}

// Trace: the four adds give APP0, COM "first", COM "second" and 0x42 at indices 0 to 3. Inserting
// APP13 at 0 shifts them to 1 to 4. So the first COM is at 2, index 4 holds the empty 0x42 block,
// and index 3 holds "second" with length 6.
TEST(MarkerList, AddFindReplaceDelete) {
    TIEMarkerList list;
    EXPECT_EQ(list.IndexOfMarker(kMarkerCOM), -1);
    EXPECT_EQ(list.AddMarker(kMarkerAPP0, Bytes("JFIF")), 0);
    EXPECT_EQ(list.AddMarker(kMarkerCOM, Bytes("first")), 1);
    EXPECT_EQ(list.AddMarker(kMarkerCOM, Bytes("second")), 2);
    EXPECT_EQ(list.AddMarker(0x42, {}), 3);  // any code, empty data
    EXPECT_TRUE(list.InsertMarker(0, kMarkerAPP13, Bytes("Photoshop 3.0")));

    ASSERT_EQ(list.Count(), 5);
    EXPECT_EQ(list.IndexOfMarker(kMarkerCOM), 2);
    EXPECT_EQ(list.MarkerCode(4), 0x42);
    EXPECT_EQ(list.MarkerLength(4), 0);
    EXPECT_EQ(list.MarkerLength(3), 6);
    const auto second = list.MarkerData(3);
    EXPECT_EQ(std::string(second.begin(), second.end()), "second");

    // Replacing entry 2 with an APP1 block leaves COM "second" at 3 as the first COM. Deleting
    // entry 0 brings APP0 to the front and leaves four entries.
    EXPECT_TRUE(list.SetMarker(2, kMarkerAPP1, Bytes("xmp")));
    EXPECT_EQ(list.IndexOfMarker(kMarkerCOM), 3);
    list.DeleteMarker(0);
    EXPECT_EQ(list.MarkerCode(0), kMarkerAPP0);
    EXPECT_EQ(list.Count(), 4);

    // With four entries, 4 is past the end for reading and deleting, and 5 is past the end for
    // inserting. Negative indices also raise.
    EXPECT_THROW(list.MarkerCode(4), std::out_of_range);
    EXPECT_THROW(list.MarkerData(-1), std::out_of_range);
    EXPECT_THROW(list.DeleteMarker(4), std::out_of_range);
    EXPECT_THROW(list.InsertMarker(5, kMarkerCOM, {}), std::out_of_range);

    list.ClearMarkers();
    EXPECT_EQ(list.Count(), 0);
}

// The replacement span points into the entry's own storage ("abcdef" from offset 2). SetMarker
// must still store "cdef" and not read from data it has already replaced.
TEST(MarkerList, SetMarkerFromItsOwnData) {
    TIEMarkerList list;
    list.AddMarker(kMarkerCOM, Bytes("abcdef"));
    EXPECT_TRUE(list.SetMarker(0, kMarkerCOM, list.MarkerData(0).subspan(2)));
    const auto data = list.MarkerData(0);
    EXPECT_EQ(std::string(data.begin(), data.end()), "cdef");
}

// A block's length must fit in 16 bits, so 65,535 bytes is the largest the list accepts.
TEST(MarkerList, BlocksBeyondSixteenBitLengthAreRefusedNotShortened) {
    TIEMarkerList list;
    const std::vector<uint8_t> largest(65535, 7);
    const std::vector<uint8_t> tooLarge(65536, 7);

    ASSERT_EQ(list.AddMarker(kMarkerAPP1, largest), 0);
    EXPECT_EQ(list.MarkerLength(0), 65535);
    EXPECT_EQ(list.MarkerData(0).size(), 65535u);

    // Each way of storing a 65,536-byte block fails without shortening it. Add returns -1, Insert
    // and Set return false, and the existing entry keeps its APP1 code and 65,535-byte length.
    EXPECT_EQ(list.AddMarker(kMarkerAPP1, tooLarge), -1);
    EXPECT_FALSE(list.InsertMarker(0, kMarkerAPP1, tooLarge));
    EXPECT_FALSE(list.SetMarker(0, kMarkerAPP2, tooLarge));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.MarkerCode(0), kMarkerAPP1);
    EXPECT_EQ(list.MarkerLength(0), 65535);
}

// AssignMarkers discards the target's own "old" entry and takes the source's entries. Copy
// construction gives the same result.
TEST(MarkerList, CopiesAreIndependent) {
    TIEMarkerList source;
    source.AddMarker(kMarkerAPP1, Bytes(std::string("Exif\0\0II", 8)));
    source.AddMarker(kMarkerCOM, Bytes("note"));

    TIEMarkerList assigned;
    assigned.AddMarker(kMarkerAPP0, Bytes("old"));
    assigned.AssignMarkers(source);
    TIEMarkerList copied = source;
    EXPECT_EQ(assigned, source);
    EXPECT_EQ(copied, source);
    // Different data pointers show that the assigned list holds its own bytes, so the later edits
    // to source cannot reach it.
    EXPECT_NE(assigned.MarkerData(1).data(), source.MarkerData(1).data());

    source.SetMarker(1, kMarkerCOM, Bytes("changed"));
    source.DeleteMarker(0);
    ASSERT_EQ(assigned.Count(), 2);
    const auto note = assigned.MarkerData(1);
    EXPECT_EQ(std::string(note.begin(), note.end()), "note");
    EXPECT_EQ(copied, assigned);
}

// "Exif" is recognised when a NUL follows it or the block ends right after it. Any other next
// byte, a shorter prefix, an empty block or a lower-case "exif" is not recognised.
TEST(MarkerList, SignatureTextNeedsTerminatorOrEnd) {
    struct Case {
        std::string data;
        bool exif;
    };
    const Case cases[] = {
        {std::string("Exif\0\0II*", 9), true},
        {"Exif", true},  // text running to the end of the block
        {"Exi", false},
        {"Exifx", false},
        {"", false},
        {std::string("exif\0", 5), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsExifBlock(Bytes(c.data)), c.exif) << c.data;
    }
}

// Only an APP1 block that starts with the EXIF signature counts. The APP0 with the same text and
// the XMP APP1 are skipped, and each call deletes just the first match.
TEST(MarkerList, DeleteExifMarkerTakesOnlyTheFirstExifApp1) {
    TIEMarkerList list;
    list.AddMarker(kMarkerAPP0, Bytes(std::string("Exif\0", 5)));  // not APP1
    list.AddMarker(kMarkerAPP1, Bytes(std::string("http://ns.adobe.com/xap/1.0/\0", 29)));
    list.AddMarker(kMarkerAPP1, Bytes(std::string("Exif\0\0first", 11)));
    list.AddMarker(kMarkerAPP1, Bytes(std::string("Exif\0\0second", 12)));

    EXPECT_TRUE(list.DeleteExifMarker());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.MarkerCode(0), kMarkerAPP0);
    EXPECT_EQ(list.MarkerLength(1), 29);
    EXPECT_EQ(list.MarkerLength(2), 12);  // the second EXIF block stays

    // The second call removes the remaining EXIF block. The third finds none, returns false and
    // leaves two entries.
    EXPECT_TRUE(list.DeleteExifMarker());
    EXPECT_FALSE(list.DeleteExifMarker());
    EXPECT_EQ(list.Count(), 2);
}

// Entries are added out of order: ICC chunk 1 after chunk 2, the MPF block before any ICC chunk,
// and EXIF after XMP. The expected order shows the sort ranks by marker code and then within a
// code: EXIF before XMP, ICC chunks by sequence ahead of other APP2 blocks, and comments in the
// order they were added.
TEST(MarkerList, SortPutsSegmentsInWritingOrder) {
    TIEMarkerList list;
    list.AddMarker(kMarkerCOM, Bytes("comment 1"));
    list.AddMarker(kMarkerAPP2, IccChunk(2));
    list.AddMarker(kMarkerAPP1, Bytes(std::string("http://ns.adobe.com/xap/1.0/\0x", 30)));
    list.AddMarker(kMarkerAPP13, Bytes("Photoshop 3.0"));
    list.AddMarker(kMarkerAPP2, Bytes(std::string("MPF\0", 4)));
    list.AddMarker(kMarkerAPP0, Bytes("JFXX"));
    list.AddMarker(kMarkerAPP2, IccChunk(1));
    list.AddMarker(kMarkerAPP1, Bytes(std::string("Exif\0\0", 6)));
    list.AddMarker(kMarkerCOM, Bytes("comment 2"));
    list.AddMarker(kMarkerAPP2, IccChunk(3));
    list.AddMarker(kMarkerCOM, Bytes("comment 3"));

    list.SortMarkers();

    std::vector<std::string> order;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const auto data = list.MarkerData(i);
        std::string text(data.begin(), data.end());
        // ICC chunks share their text up to the sequence byte, so they are labelled by data[12] to
        // make their order visible.
        if (list.MarkerCode(i) == kMarkerAPP2 && text.starts_with("ICC_PROFILE")) {
            text = "ICC " + std::to_string(data[12]);
        }
        // Each label is cut at its first NUL, so "Exif\0\0" compares as "Exif".
        order.push_back(text.substr(0, text.find('\0')));
    }
    const std::vector<std::string> expected = {
        "JFXX",      "Exif",          "http://ns.adobe.com/xap/1.0/",
        "ICC 1",     "ICC 2",         "ICC 3",
        "MPF",       "Photoshop 3.0", "comment 1",
        "comment 2", "comment 3"};
    EXPECT_EQ(order, expected);
}

// Even i gives COM entries and odd i gives APP15. APP15's code is lower, so the APP15 blocks come
// first, each group in the order it was added.
TEST(MarkerList, SortKeepsEqualEntriesInTheirOrder) {
    // Enough entries for the sort to leave its small-range path.
    TIEMarkerList list;
    for (int i = 0; i < 40; ++i) {
        list.AddMarker(i % 2 == 0 ? kMarkerCOM : kMarkerAPP15, Bytes(std::to_string(i)));
    }
    list.SortMarkers();
    for (int32_t i = 0; i < list.Count(); ++i) {
        // Positions 0 to 19 expect 1, 3, ..., 39, and positions 20 to 39 expect 0, 2, ..., 38. For
        // example, i = 0 expects 1 and i = 20 expects 0.
        const int expected = i < 20 ? 2 * i + 1 : 2 * (i - 20);
        const auto data = list.MarkerData(i);
        EXPECT_EQ(std::string(data.begin(), data.end()), std::to_string(expected));
    }
}

}  // namespace
}  // namespace velkaro
