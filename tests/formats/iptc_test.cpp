/*
 * Tests TIEIPTCInfoList, an indexed list of IPTC datasets keyed by record and dataset number, and
 * the pair of functions that turn such a list into a byte block and back. Each content edit sets
 * the list's Changed flag, which is cleared explicitly, so the tests reset it before every edit to
 * see that edit's effect alone. BuildIptcBlock writes either a Photoshop resource wrapping the
 * datasets (second argument true) or bare datasets led by a record version (false). ParseIptcBlock
 * reads either shape, and in these cases returns true only when it read at least one dataset.
 */
#include "formats/iptc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velkaro {
namespace {

TEST(IptcInfoList, DatasetsAreStoredFoundAndDeleted) {
    TIEIPTCInfoList list;
    EXPECT_EQ(list.AddStringItem(2, 5, "Title"), 0);
    EXPECT_EQ(list.AddStringItem(2, 25, "one"), 1);
    EXPECT_EQ(list.AddStringItem(2, 25, "two"), 2);
    const std::vector<uint8_t> binary = {0, 1, 0xFF};
    // Inserting at 0 shifts the three string items to indexes 1 to 3.
    list.InsertData(0, 1, 90, binary);

    ASSERT_EQ(list.Count(), 4);
    // IndexOf gives the first match: "one" at 2 rather than "two" at 3.
    EXPECT_EQ(list.IndexOf(2, 25), 2);
    EXPECT_EQ(list.IndexOf(3, 25), -1);
    EXPECT_EQ(list.RecordNumber(0), 1);
    EXPECT_EQ(list.DataSet(0), 90);
    EXPECT_EQ(std::vector<uint8_t>(list.Data(0).begin(), list.Data(0).end()), binary);
    EXPECT_EQ(list.StringItem(1), "Title");

    // The new data may be a view into the item's own bytes: 3 bytes of "Title" from offset 1 give
    // "itl".
    list.SetData(1, list.Data(1).subspan(1, 3));
    EXPECT_EQ(list.StringItem(1), "itl");

    list.DeleteItem(2);
    // With "one" deleted, "two" moves to index 2 and is now the first (2, 25) match.
    EXPECT_EQ(list.IndexOf(2, 25), 2);
    EXPECT_EQ(list.StringItem(2), "two");

    // Three items remain, so index 3 is out of range, and InsertData also throws for position 4,
    // which is beyond Count.
    EXPECT_THROW(list.StringItem(3), std::out_of_range);
    EXPECT_THROW(list.DeleteItem(3), std::out_of_range);
    EXPECT_THROW(list.SetData(-1, {}), std::out_of_range);
    EXPECT_THROW(list.InsertData(4, 2, 5, {}), std::out_of_range);
}

TEST(IptcInfoList, EveryContentChangeSetsTheChangedFlag) {
    TIEIPTCInfoList list;
    EXPECT_FALSE(list.Changed());

    list.AddStringItem(2, 5, "a");
    EXPECT_TRUE(list.Changed());

    // After a parse the list is clean; each edit must make the writer rebuild the block.
    using Edit = void (*)(TIEIPTCInfoList&);
    const Edit edits[] = {
        [](TIEIPTCInfoList& l) { l.AddStringItem(2, 120, "caption"); },
        [](TIEIPTCInfoList& l) { l.InsertData(0, 2, 0, {}); },
        [](TIEIPTCInfoList& l) { l.SetData(0, {}); },
        [](TIEIPTCInfoList& l) { l.DeleteItem(0); },
        [](TIEIPTCInfoList& l) { l.Clear(); },
    };
    // The flag is cleared before each edit, so every edit must set it again. Along the way the
    // list holds 2, 3, 3, 2 and finally 0 items.
    for (const Edit edit : edits) {
        list.SetChanged(false);
        edit(list);
        EXPECT_TRUE(list.Changed());
    }
    EXPECT_EQ(list.Count(), 0);
}

TEST(IptcInfoList, CopyIsDeepAndKeepsTheFlag) {
    TIEIPTCInfoList source;
    source.AddStringItem(2, 80, "Author");
    source.SetChanged(false);

    TIEIPTCInfoList copy;
    copy.AddStringItem(2, 5, "old");
    // Assign replaces the earlier "old" item and takes over the source's flag, which is false.
    copy.Assign(source);
    EXPECT_EQ(copy, source);
    EXPECT_FALSE(copy.Changed());

    // Changing the source afterwards leaves the copy's bytes as they were.
    source.SetData(0, std::vector<uint8_t>{'X'});
    EXPECT_EQ(copy.StringItem(0), "Author");
}

std::vector<uint8_t> Bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST(IptcBlock, JpegFormIsOnePhotoshopResourceAndReadsBack) {
    TIEIPTCInfoList list;
    list.AddStringItem(2, 0, "\x00\x02");  // record version: the block form writes its own
    list.AddStringItem(2, 5, "Title");
    list.AddStringItem(2, 25, "");                        // no data: left out
    list.AddStringItem(2, 120, std::string(40000, 'c'));  // long form
    const std::vector<uint8_t> block = BuildIptcBlock(list, true);

    // 22 bytes: the signature with its NUL, "8BIM", resource ID 0x0404 and an empty padded name.
    // The 4-byte big-endian resource size follows at offset 22.
    const std::vector<uint8_t> header =
        Bytes(std::string_view("Photoshop 3.0\0"
                               "8BIM\x04\x04\0\0",
                               22));
    ASSERT_GT(block.size(), 26u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), block.begin()));
    const uint32_t resourceSize =
        (block[22] << 24) | (block[23] << 16) | (block[24] << 8) | block[25];
    // Title takes 5 header bytes plus 5 data bytes. The long item takes 5 plus 4 length bytes plus
    // 40000. Neither the record version nor the empty dataset adds anything.
    EXPECT_EQ(resourceSize, 5u + 5 + 9 + 40000);
    EXPECT_EQ(block.size() % 2, 0u);  // padded
    // 0x80 0x04 flags an extended length held in the next 4 bytes, 0x00009C40, which is 40000.
    const std::vector<uint8_t> longForm = {0x1C, 2, 120, 0x80, 0x04, 0, 0, 0x9C, 0x40};
    EXPECT_TRUE(std::search(block.begin(), block.end(), longForm.begin(), longForm.end()) !=
                block.end());

    TIEIPTCInfoList read;
    // Parsing must replace this stale item rather than append to it.
    read.AddStringItem(1, 1, "stale");
    ASSERT_TRUE(ParseIptcBlock(read, block));
    EXPECT_FALSE(read.Changed());
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.StringItem(0), "Title");
    EXPECT_EQ(read.StringItem(1), std::string(40000, 'c'));
}

TEST(IptcBlock, TiffFormLeadsWithTheRecordVersion) {
    TIEIPTCInfoList list;
    // An empty list gives an empty block, not a lone record version.
    EXPECT_TRUE(BuildIptcBlock(list, false).empty());
    list.AddStringItem(2, 80, "Author");
    // The record version dataset 2:0, of length 2 with value bytes 0, 2, comes before the Author
    // dataset of length 6.
    EXPECT_EQ(BuildIptcBlock(list, false),
              (std::vector<uint8_t>{0x1C, 2, 0, 0, 2, 0, 2, 0x1C, 2, 80, 0, 6, 'A', 'u', 't', 'h',
                                    'o', 'r'}));
}

TEST(IptcBlock, ParseStopsAtDataRunningPastTheEnd) {
    struct TCase {
        const char* name;
        std::vector<uint8_t> data;
        std::vector<std::string> datasets;
    };
    // Each case keeps the datasets that lie fully inside the data and stops at the first one that
    // runs past the end, for example a claimed length of 9 with only 1 byte left, or 0x7FFFFFFF
    // with 1 byte left.
    const TCase cases[] = {
        {"bare datasets after other bytes", {9, 9, 0x1C, 2, 5, 0, 2, 'h', 'i'}, {"hi"}},
        {"second dataset cut short", {0x1C, 2, 5, 0, 1, 'a', 0x1C, 2, 6, 0, 9, 'b'}, {"a"}},
        {"header cut short", {0x1C, 2, 5, 0}, {}},
        {"extended length past the end", {0x1C, 2, 5, 0x80, 4, 0x7F, 0xFF, 0xFF, 0xFF, 'x'}, {}},
        // A resource size of 0x1C18 bytes: its third byte is no dataset.
        {"resource size holding the dataset byte",
         [] {
             // Resource ID 0x0404 with size bytes 0, 0, 0x1C, 0x18. The 0x1C inside the size must
             // not start a dataset, so only the "ok" dataset after the size is read.
             std::vector<uint8_t> block =
                 Bytes(std::string_view("Photoshop 3.0\0"
                                        "8BIM\x04\x04\0\0\0\0\x1C\x18",
                                        26));
             const std::vector<uint8_t> dataset = {0x1C, 2, 5, 0, 2, 'o', 'k'};
             block.insert(block.end(), dataset.begin(), dataset.end());
             return block;
         }(),
         {"ok"}},
        {"photoshop block without datasets",
         Bytes(std::string_view("Photoshop 3.0\0"
                                "8BIM\x03\xED\0\0\0\0\0\x10",
                                26)),
         {}},
    };
    for (const TCase& c : cases) {
        TIEIPTCInfoList list;
        // A parse succeeds only when at least one dataset is read, and it leaves Changed clear
        // either way.
        EXPECT_EQ(ParseIptcBlock(list, c.data), !c.datasets.empty()) << c.name;
        std::vector<std::string> found;
        for (int32_t i = 0; i < list.Count(); ++i) found.push_back(list.StringItem(i));
        EXPECT_EQ(found, c.datasets) << c.name;
        EXPECT_FALSE(list.Changed()) << c.name;
    }
}

}  // namespace
}  // namespace velkaro
