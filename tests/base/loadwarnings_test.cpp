/*
 * Checks how TLoadWarnings merges repeated warnings and limits distinct ones, and the wording
 * produced by DescribeLoadWarning, DescribeLoadWarnings and MissingRowsWords for each warning kind
 * and for shares of missing rows.
 */
#include "base/loadwarnings.h"

#include <gtest/gtest.h>

#include <string>

namespace velkaro {
namespace {

TEST(LoadWarnings, RepeatsCountOnOneEntryAndOnlyTheFirstFewDifferentOnesAreKept) {
    TLoadWarnings warnings;
    // Identical kind and text collapse into the first kept entry, giving a count of 5000.
    for (int i = 0; i < 5000; ++i) warnings.Add(TLoadWarningKind::PartLeftOut, "a text chunk");
    // Each of these texts is distinct, so only kMostKept - 1 of them fit beside the first entry
    // and the rest go to notKept.
    for (int i = 0; i < 20000; ++i)
        warnings.Add(TLoadWarningKind::DamagedData, "block " + std::to_string(i));
    ASSERT_EQ(warnings.kept.size(), TLoadWarnings::kMostKept);
    EXPECT_EQ(warnings.kept[0].count, 5000);
    EXPECT_EQ(warnings.notKept, 20000 - int64_t{TLoadWarnings::kMostKept - 1});
    const auto lines = DescribeLoadWarnings(warnings);
    // There is one line per kept entry plus a closing line for the warnings that were not kept.
    ASSERT_EQ(lines.size(), TLoadWarnings::kMostKept + 1);
    EXPECT_EQ(lines.front(), "a damaged part of the file was left out (a text chunk) (5000 times)");
    // Since 20000 - 19993 = 7, kMostKept - 1 is 7, so eight entries are kept and nine lines are
    // produced.
    EXPECT_EQ(lines.back(), "19993 more warnings");
}

TEST(LoadWarnings, EachKindInWords) {
    const struct {
        TLoadWarning warning;
        const char* words;
    } cases[] = {
        {{TLoadWarningKind::EndsEarly, "the lower 48 % of the picture is grey", 1},
         "the file ends early; the lower 48 % of the picture is grey"},
        {{TLoadWarningKind::DamagedData, "", 1},
         "some picture data are damaged and were passed over"},
        {{TLoadWarningKind::PartLeftOut, "the EXIF thumbnail", 1},
         "a damaged part of the file was left out (the EXIF thumbnail)"},
        {{TLoadWarningKind::ReadInPart, "the picture data are damaged: a row does not decode", 2},
         "the picture could not be read whole (the picture data are damaged: a row does not "
         "decode); what is missing is blank (2 times)"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeLoadWarning(c.warning), c.words);
}

TEST(LoadWarnings, MissingRowsAreAShareThatNeverRoundsToNothingOrEverything) {
    EXPECT_EQ(MissingRowsWords(48, 100, TMissingRows::Lower, "grey"),
              "the lower 48 % of the picture is grey");
    // One row in a thousand is 0.1 %, but it reads 1 % because a non-empty share is never shown as
    // 0.
    EXPECT_EQ(MissingRowsWords(1, 1000, TMissingRows::Upper, "black"),
              "the upper 1 % of the picture is black");
    // 999 of 1000 rows is 99.9 %, but it reads 99 % so that it never claims the whole picture; a
    // scattered share has no upper or lower.
    EXPECT_EQ(MissingRowsWords(999, 1000, TMissingRows::Scattered, "black"),
              "99 % of the picture is black");
    // Only when every row is missing does the text say "the whole picture".
    EXPECT_EQ(MissingRowsWords(7, 7, TMissingRows::Lower, "grey"), "the whole picture is grey");
}

}  // namespace
}  // namespace velkaro
