// The processing frame, driven through a small test operation that inverts the picture.
#include "document/radidarproc.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "document/radidarview.h"
#include "image/vazadirer.h"
#include "support/bitmap_buffers.h"

namespace velkaro {
namespace {

// Inverts every byte of a 24-bit picture inside the frame.
void InvertOperation(TRadidArProc& proc, const std::string& name = "Invert") {
    // OpenOperation fills the area with a rectangle and a buffer and may convert the picture
    // first; when it returns false (no buffer, or a refused format with AutoConvertFormat off),
    // CloseOperation and NotifyFinished are skipped, so the finish count stays 0.
    TIEWorkArea area;
    if (!proc.OpenOperation({ie24RGB}, name, area)) return;
    for (int y = area.y1; y < area.y2; ++y) {
        uint8_t* row = area.buffer->ScanRow(y);
        // area.x1 and area.x2 are pixel columns, so they are scaled by 3 to give byte offsets in a
        // 24-bit row; for a 3-pixel-wide area that is bytes 0 to 8.
        for (int x = area.x1 * 3; x < area.x2 * 3; ++x) row[x] = static_cast<uint8_t>(255 - row[x]);
    }
    proc.CloseOperation(area);
    // NotifyFinished is what reaches the document's finish-work handler; the tests count it to
    // tell a completed operation from a refused one.
    proc.NotifyFinished();
}

// A memory-held document with a grey ramp picture and counters for every notification.
struct GreyDocument {
    // false selects a memory-held buffer with no wrapped bitmap; each pixel is 40*x+y, so in the
    // default 3x2 picture pixel (2,1) holds 81, the value the tests look for in snapshots.
    explicit GreyDocument(int width = 3, int height = 2) : document(false) {
        TIEBitmap& bitmap = *document.IEBitmap();
        bitmap.Allocate(width, height, ie8g);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                bitmap.SetPixels_ie8(x, y, static_cast<uint8_t>(40 * x + y));
        }
        // The handlers capture this, so a GreyDocument must stay where it was built; a copy would
        // still count into the original's fields.
        document.SetOnFinishWork([this](void*) { ++finishes; });
        document.SetOnSaveUndo([this](void*, TIEUndoSource kind) { undoKinds.push_back(kind); });
        document.OnImageChange = [this](void*) { ++imageChanges; };
    }
    TRadidArView document;
    int finishes = 0;
    int imageChanges = 0;
    std::vector<TIEUndoSource> undoKinds;
};

// The undo snapshot is taken before the grey picture is converted to 24-bit RGB, so the snapshot
// keeps ie8g while the document becomes ie24RGB.
TEST(ProcessingFrame, ConvertsAfterTheSnapshot) {
    GreyDocument grey;
    TRadidArProc& proc = grey.document.Proc();
    InvertOperation(proc);

    const TIEBitmap& bitmap = *grey.document.IEBitmap();
    ASSERT_EQ(bitmap.PixelFormat(), ie24RGB);
    // Pixel (2,1) started at 40*2+1 = 81, so after inversion each channel is 255 - 81 = 174.
    const uint8_t inverted = static_cast<uint8_t>(255 - (40 * 2 + 1));
    EXPECT_EQ(bitmap.Pixels_ie24RGB(2, 1), (TRGB{inverted, inverted, inverted}));
    EXPECT_EQ(grey.finishes, 1);
    EXPECT_EQ(grey.imageChanges, 1);

    // The snapshot holds the unconverted picture, in a temporary file.
    ASSERT_EQ(proc.UndoCount(), 1);
    const TIEBitmap& snapshot = proc.UndoBitmap(0);
    EXPECT_EQ(snapshot.PixelFormat(), ie8g);
    EXPECT_EQ(snapshot.Location(), ieTempFile);
    EXPECT_EQ(snapshot.Pixels_ie8(2, 1), 81);
    EXPECT_EQ(proc.UndoCaption(0), "Invert");
    EXPECT_EQ(proc.UndoKind(0), ieuImage);
    EXPECT_EQ(grey.undoKinds, std::vector<TIEUndoSource>{ieuImage});
}

// With AutoConvertFormat off, the 8-bit grey picture is not accepted for a 24-bit operation: the
// snapshot is already recorded, but the pixels, the format and the finish count stay as they were.
TEST(ProcessingFrame, RefusedFormatKeepsPixelsButTakesTheSnapshot) {
    GreyDocument grey;
    TRadidArProc& proc = grey.document.Proc();
    proc.AutoConvertFormat = false;
    InvertOperation(proc);
    EXPECT_EQ(grey.document.IEBitmap()->PixelFormat(), ie8g);
    EXPECT_EQ(grey.document.IEBitmap()->Pixels_ie8(2, 1), 81);
    EXPECT_EQ(grey.finishes, 0);
    ASSERT_EQ(proc.UndoCount(), 1);
    EXPECT_EQ(proc.UndoCaption(0), "Invert");
}

TEST(ProcessingFrame, UndoListKeepsTheLatestSnapshots) {
    GreyDocument grey;
    TRadidArProc& proc = grey.document.Proc();
    InvertOperation(proc, "First");
    InvertOperation(proc, "Second");
    ASSERT_EQ(proc.UndoCount(), 1);  // the default limit of 1
    EXPECT_EQ(proc.UndoCaption(0), "Second");
    EXPECT_EQ(proc.UndoBitmap(0).PixelFormat(), ie24RGB);  // the picture before the second call
    // After "First", pixel (0,0), which began at 0, became 255 in every channel; that is the state
    // "Second" captured.
    EXPECT_EQ(proc.UndoBitmap(0).Pixels_ie24RGB(0, 0), (TRGB{255, 255, 255}));

    // With a limit of 2 the list keeps the two newest snapshots, oldest first: [Second, Third]
    // after "Third", then [Third, Fourth] after "Fourth".
    proc.UndoLimit = 2;
    InvertOperation(proc, "Third");
    InvertOperation(proc, "Fourth");
    ASSERT_EQ(proc.UndoCount(), 2);
    EXPECT_EQ(proc.UndoCaption(0), "Third");
    EXPECT_EQ(proc.UndoCaption(1), "Fourth");
}

struct NoSnapshotCase {
    int width, height, undoLimit;
};

// Describes a case as width x height and limit, e.g. "3x3_undo_limit_0".
void PrintTo(const NoSnapshotCase& c, std::ostream* out) {
    *out << c.width << "x" << c.height << "_undo_limit_" << c.undoLimit;
}

class NoSnapshot : public ::testing::TestWithParam<NoSnapshotCase> {};

// A picture one pixel wide or one pixel high, or an undo limit of 0, yields no snapshot and no
// undo event.
TEST_P(NoSnapshot, TinyPictureOrNoLimit) {
    GreyDocument grey(GetParam().width, GetParam().height);
    TRadidArProc& proc = grey.document.Proc();
    proc.UndoLimit = GetParam().undoLimit;
    InvertOperation(proc);
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_TRUE(grey.undoKinds.empty());
    EXPECT_EQ(grey.finishes, 1);  // the operation itself still runs
}

INSTANTIATE_TEST_SUITE_P(Frame, NoSnapshot,
                         ::testing::Values(NoSnapshotCase{1, 1, 1}, NoSnapshotCase{1, 5, 1},
                                           NoSnapshotCase{5, 1, 1}, NoSnapshotCase{3, 3, 0}),
                         testing::PrintedName());

struct PreferenceCase {
    TIEPixelFormat source;
    std::vector<int> accepted;
    TIEPixelFormat expected;
};

void PrintTo(const PreferenceCase& c, std::ostream* out) {
    PrintTo(c.source, out);
    *out << "_to_";
    PrintTo(c.expected, out);
}

class ConversionPreference : public ::testing::TestWithParam<PreferenceCase> {};

// CheckPixelFormat converts the attached bitmap in place to one accepted format, chosen by a
// preference order for the source format; the cases below show the order, the fallback and the
// unchanged cases.
TEST_P(ConversionPreference, FirstAcceptedCandidateWins) {
    const PreferenceCase c = GetParam();
    TIEBitmap bitmap(4, 4, c.source);
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&bitmap);
    TIEPixelFormatSet accepted;
    // With returns a new set, so the result is assigned back each time; an empty list leaves an
    // empty set, which the last case shows is treated as any format.
    for (int format : c.accepted) accepted = accepted.With(format);
    EXPECT_TRUE(proc.CheckPixelFormat(accepted));
    EXPECT_EQ(bitmap.PixelFormat(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Frame, ConversionPreference,
                         ::testing::Values(
                             // the table's order, not the set's
                             PreferenceCase{ie24RGB, {ie8g, ieCMYK}, ieCMYK},
                             PreferenceCase{ie1g, {ie24RGB, ie32f}, ie32f},
                             PreferenceCase{ie1g, {ie24RGB}, ie24RGB},
                             // no candidate of the row: the highest accepted value wins
                             PreferenceCase{ie8g, {ieRGB32, ie1g}, ieRGB32},
                             // already acceptable, or any format: unchanged
                             PreferenceCase{ie8g, {ie8g, ie24RGB}, ie8g},
                             PreferenceCase{ieCMYK, {}, ieCMYK}),
                         testing::PrintedName());

// On conversion to 24-bit, a set 1-bit pixel becomes white (255 in each channel) and a clear one
// becomes black.
TEST(ProcessingFrame, OneBitPictureBecomesWhiteAndBlack) {
    TIEBitmap bitmap(2, 2, ie1g);
    bitmap.SetPixels_ie1g(1, 0, true);
    TRadidArProc proc;
    proc.SetAttachedIEBitmap(&bitmap);
    ASSERT_TRUE(proc.CheckPixelFormat({ie24RGB}));
    EXPECT_EQ(bitmap.Pixels_ie24RGB(1, 0), (TRGB{255, 255, 255}));
    EXPECT_EQ(bitmap.Pixels_ie24RGB(0, 0), (TRGB{0, 0, 0}));
}

// A processor built without a document starts with AutoUndo off; even with it forced on, a null
// buffer makes OpenOperation and CheckPixelFormat fail, so neither a snapshot nor a finish
// notification happens.
TEST(ProcessingFrame, NothingWithoutABuffer) {
    TRadidArProc proc;
    EXPECT_FALSE(proc.AutoUndo);  // no owner
    proc.AutoUndo = true;
    proc.SetAttachedIEBitmap(nullptr);
    int finishes = 0;
    proc.OnFinishWork = [&](void*) { ++finishes; };
    InvertOperation(proc);
    EXPECT_FALSE(proc.CheckPixelFormat({}));
    EXPECT_EQ(proc.UndoCount(), 0);
    EXPECT_EQ(finishes, 0);
}

}  // namespace
}  // namespace velkaro
