/*
 * Tests of the document object and the IO and Proc workers it hands out over one shared picture
 * buffer. Repeated calls return the same workers, and a load through IO shows up in the document
 * and in Proc. Handlers set on the document reach workers made before or after the handler was
 * set. Also covered: resolution defaults and the ignoring of zero, buffer-change listeners
 * including the call made when the document goes away, and the update lock that stops at zero.
 */
#include "document/radidarview.h"

#include <gtest/gtest.h>

#include <vector>

#include "document/radidario.h"
#include "formats/streams.h"
#include "image/vazadirer.h"
#include "support/test_picture.h"

namespace velkaro {
namespace {

TEST(Document, WorkersShareTheDocumentBuffer) {
    TRadidArView document;
    // The default constructor uses a legacy bitmap, so the buffer's location is ieTBitmap.
    EXPECT_TRUE(document.LegacyBitmap());
    EXPECT_EQ(document.IEBitmap()->Location(), ieTBitmap);
    TRadidArIO& io = document.IO();
    EXPECT_EQ(&document.IO(), &io);
    EXPECT_EQ(&document.Proc(), &document.Proc());
    EXPECT_EQ(io.AttachedRadidAr(), &document);
    EXPECT_EQ(io.IEBitmap(), document.IEBitmap());
    EXPECT_EQ(document.Proc().IEBitmap(), document.IEBitmap());
    EXPECT_TRUE(document.Proc().AutoUndo);

    // A load through IO is what the document and Proc see.
    TMemoryStream stream;
    const std::vector<uint8_t> bytes = testing::MakeTestPicture(6, 3, 72, 72);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.SetPosition(0);
    // The decoder writes into io's buffer, which is the document's buffer, so Proc and the wrapped
    // Bitmap both see the width of 6 afterwards.
    io.LoadStreamWithFrame(stream, 9300, [&](TStream& in, TProgressRec& progress) {
        testing::DecodeTestPicture(in, *io.IEBitmap(), io.Params(), progress);
    });
    EXPECT_EQ(document.Proc().IEBitmap()->Width(), 6);
    EXPECT_EQ(document.Bitmap()->Width(), 6);  // the pixels live in the wrapped bitmap

    // false gives a buffer with no wrapped bitmap, so Bitmap() is null.
    TRadidArView inMemory(false);
    EXPECT_FALSE(inMemory.LegacyBitmap());
    EXPECT_EQ(inMemory.Bitmap(), nullptr);
    EXPECT_NE(inMemory.IEBitmap()->Location(), ieTBitmap);
}

TEST(Document, HandlersReachExistingAndLaterWorkers) {
    TRadidArView document;
    std::vector<std::pair<void*, int32_t>> progress;
    document.SetOnProgress(
        [&](void* sender, int32_t percent) { progress.emplace_back(sender, percent); });
    TRadidArIO& io = document.IO();  // created after the handler: gets a copy
    io.DoProgress(10);
    int finishes = 0;
    document.SetOnFinishWork([&](void*) { ++finishes; });  // set after IO exists
    io.DoFinishWork();
    TRadidArProc& proc = document.Proc();
    proc.NotifyFinished();
    // DoProgress(10) reports io as the sender; DoFinishWork reports 100 from io, and Proc's
    // NotifyFinished reports 100 from proc; so finishes counts 2.
    EXPECT_EQ(progress,
              (std::vector<std::pair<void*, int32_t>>{{&io, 10}, {&io, 100}, {&proc, 100}}));
    EXPECT_EQ(finishes, 2);

    int undoEvents = 0;
    // A handler set after Proc exists still reaches it.
    document.SetOnSaveUndo([&](void*, TIEUndoSource) { ++undoEvents; });  // Proc exists already
    ASSERT_TRUE(document.IEBitmap()->Allocate(2, 2, ie24RGB));
    proc.SaveUndoWithCaption("Step", ieuImage);
    EXPECT_EQ(undoEvents, 1);
}

TEST(Document, ResolutionFollowsTheRecordAndIgnoresZero) {
    TRadidArView document;
    EXPECT_EQ(document.DpiX(), 300);
    EXPECT_EQ(document.DpiY(), 300);
    // The zero for X is ignored and X keeps the default 300, while Y takes 150.
    document.SetResolution(0, 150);
    EXPECT_EQ(document.DpiX(), 300);
    EXPECT_EQ(document.DpiY(), 150);
    // The document's resolution reads through IO's parameter record, so a change made there shows
    // at once.
    document.IO().Params().SetDpiX(72);
    EXPECT_EQ(document.DpiX(), 72);
}

TEST(Document, BufferChangeListeners) {
    std::vector<std::pair<int, bool>> calls;
    {
        TRadidArView document;
        const int32_t first = document.AddBufferChangeListener(
            [&](bool goingAway) { calls.emplace_back(1, goingAway); });
        document.AddBufferChangeListener([&](bool goingAway) { calls.emplace_back(2, goingAway); });
        // IO listens too: it takes the document's resolution over on a change.
        TRadidArIO& io = document.IO();
        document.SetResolution(96, 120);
        document.NotifyBufferChange();
        EXPECT_EQ(io.Params().DpiX(), 96);
        EXPECT_EQ(io.Params().DpiY(), 120);
        // Listener 1 is removed before the document is destroyed, so only listener 2 receives the
        // final call with true.
        document.RemoveBufferChangeListener(first);
    }
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {2, true}}));
}

// Two begins are followed by four ends, quiet and normal mixed; the extra ends stop at zero, so
// the next begin gives 1 rather than a lower count.
TEST(Document, UpdateLockNeverGoesBelowZero) {
    TRadidArView document;
    document.BeginUpdate();
    document.BeginUpdate();
    document.EndUpdateQuiet();
    document.EndUpdate();
    document.EndUpdate();
    document.EndUpdateQuiet();
    EXPECT_EQ(document.UpdateLock(), 0);
    document.BeginUpdate();
    EXPECT_EQ(document.UpdateLock(), 1);
}

}  // namespace
}  // namespace velkaro
