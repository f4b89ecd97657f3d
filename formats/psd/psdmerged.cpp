#include "formats/psd/psdmerged.h"

#include "formats/psd/psdchannel.h"
#include "formats/psd/psdrows.h"

namespace velkaro {
namespace {

constexpr size_t kColourTableSize = 768;

// Without a colour table an indexed picture shows its indices as grey levels.
void SetPalette(TIEBitmap& picture, const std::vector<uint8_t>& table) {
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(i);
        if (table.size() == kColourTableSize) {
            picture.SetPaletteColor(i, TRGB{table[512 + i], table[256 + i], table[i]});
        } else {
            picture.SetPaletteColor(i, TRGB{level, level, level});
        }
    }
}

// Channels decoded: the colour channels and the one after them; those beyond are left unread.
int32_t ChannelsUsed(const TPsdHeader& header) {
    int32_t used = 0;
    while (used < header.channels && PsdChannelKind(header, used) != TPsdChannelKind::Ignored) {
        ++used;
    }
    return used;
}

bool HasAlpha(const TPsdMergedInput& input) {
    if (input.header.mode == pmIndexed) return input.transparentIndex >= 0;
    return input.header.channels > input.header.ColourChannels();
}

// The data ended in channel `id` after `rowsDone` of its rows. Channels follow one another,
// so in a picture of several colour channels the later ones are missing altogether.
void SayEndedEarly(const TPsdHeader& header, int32_t id, int64_t rowsDone,
                   const TProgressRec& progress) {
    if (id >= header.ColourChannels()) {
        progress.Warn(TLoadWarningKind::EndsEarly, "part of the picture's transparency is missing");
    } else if (header.ColourChannels() == 1) {
        progress.WarnEndsEarly(rowsDone, header.height, TMissingRows::Lower, "black");
    } else {
        progress.Warn(TLoadWarningKind::EndsEarly, "the picture's colours are wrong or missing");
    }
}

}  // namespace

bool DecodePsdMerged(TBoundedReader& reader, const TPsdMergedInput& input, TIEBitmap& picture,
                     std::unique_ptr<TIEMask>* alpha, TProgressRec& progress) {
    const TPsdHeader& header = input.header;
    const uint16_t compression = reader.U16BE();
    if (compression != pcRaw && compression != pcRunLength) return false;
    const int64_t width = header.width;
    const int64_t height = header.height;
    // Rows left from an earlier picture of the same size must not show through.
    picture.SetForceReallocate(true);
    if (!picture.Allocate(static_cast<int>(width), static_cast<int>(height), header.TargetFormat()))
        return false;
    if (header.mode == pmIndexed) SetPalette(picture, input.colourTable);
    if (alpha != nullptr) {
        alpha->reset();
        if (HasAlpha(input)) {
            *alpha = std::make_unique<TIEMask>();
            if (!(*alpha)->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height)))
                return false;
        }
    }
    TIEMask* mask = alpha != nullptr ? alpha->get() : nullptr;
    const TPsdTarget target{&picture, mask, input.transparentIndex};
    const int32_t used = ChannelsUsed(header);
    progress.per1 = 100.0 / static_cast<double>(used * height);
    TPsdRowReader rows(reader, compression, header.RowBytes(width), header.channels * height);
    TPsdRowProgress counter{progress};
    for (int32_t id = 0; id < used; ++id) {
        const int64_t before = counter.rowsDone;
        if (DecodePsdChannel(rows, header, id, width, height, target, counter)) continue;
        if (!progress.IsAborting()) SayEndedEarly(header, id, counter.rowsDone - before, progress);
        break;
    }
    picture.ReleaseRows();
    if (mask) mask->RecomputeFull();
    return true;
}

}  // namespace velkaro
