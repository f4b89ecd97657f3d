#include "formats/iptc.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velkaro {
namespace {

TEST(IptcInfoList, DatasetsAreStoredFoundAndDeleted) {
    TIEIPTCInfoList list;
    EXPECT_EQ(list.AddStringItem(2, 5, "Title"), 0);
    EXPECT_EQ(list.AddStringItem(2, 25, "one"), 1);
    EXPECT_EQ(list.AddStringItem(2, 25, "two"), 2);
    const std::vector<uint8_t> binary = {0, 1, 0xFF};
    list.InsertData(0, 1, 90, binary);

    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(2, 25), 2);
    EXPECT_EQ(list.IndexOf(3, 25), -1);
    EXPECT_EQ(list.RecordNumber(0), 1);
    EXPECT_EQ(list.DataSet(0), 90);
    EXPECT_EQ(std::vector<uint8_t>(list.Data(0).begin(), list.Data(0).end()), binary);
    EXPECT_EQ(list.StringItem(1), "Title");

    list.SetData(1, list.Data(1).subspan(1, 3));
    EXPECT_EQ(list.StringItem(1), "itl");

    list.DeleteItem(2);
    EXPECT_EQ(list.IndexOf(2, 25), 2);
    EXPECT_EQ(list.StringItem(2), "two");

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
    copy.Assign(source);
    EXPECT_EQ(copy, source);
    EXPECT_FALSE(copy.Changed());

    source.SetData(0, std::vector<uint8_t>{'X'});
    EXPECT_EQ(copy.StringItem(0), "Author");
}

}  // namespace
}  // namespace velkaro
