// Reaching the rows: in memory (one bottom-up block or top-down fragments), in a platform
// bitmap, or in the temporary file through row copies that are written back.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "image/vazadirer.h"

namespace velkaro {

// ---------------------------------------------------------------- memory rows

uint8_t* TIEBitmap::MemoryRow(int row) const {
    if (!content_.fragments.empty()) {
        const int fragment = row / content_.rowsPerFragment;
        const int64_t offset =
            static_cast<int64_t>(row % content_.rowsPerFragment) * content_.rowSize;
        return content_.fragments[fragment].Data() + offset;
    }
    if (content_.rows == nullptr) return nullptr;
    return content_.rows + static_cast<int64_t>(content_.rowSize) * (content_.height - 1 - row);
}

// ---------------------------------------------------------------- file rows

void TIEBitmap::LoadFileRow(THandedRow& handed) const {
    handed.writable = (Access & ieAccessWrite) != 0;
    handed.bytes.resize(static_cast<size_t>(content_.rowSize));
    if (Access & ieAccessRead) {
        content_.file->Read(static_cast<int64_t>(handed.row) * content_.rowSize,
                            handed.bytes.data(), content_.rowSize);
    }
}

void TIEBitmap::WriteBackFileRow(const THandedRow& handed) const {
    if (handed.row < 0 || !handed.writable) return;
    content_.file->Write(static_cast<int64_t>(handed.row) * content_.rowSize, handed.bytes.data(),
                         content_.rowSize);
}

TIEBitmap::THandedRow* TIEBitmap::HandedCopyOf(int row) const {
    for (THandedRow& kept : content_.keptRows) {
        if (kept.row == row) return &kept;
    }
    return content_.currentRow.row == row ? &content_.currentRow : nullptr;
}

// One copy per row: a row asked for twice (kept or current) is the same copy, so no
// write-back can overwrite another copy's changes. Whether a copy is written back is
// settled when it is handed out, so narrowing Access later loses no changes.
uint8_t* TIEBitmap::FileRow(int row, bool keep) const {
    THandedRow& current = content_.currentRow;
    if (THandedRow* handed = HandedCopyOf(row)) {
        handed->writable = handed->writable || (Access & ieAccessWrite) != 0;
        if (!keep || handed != &current) return handed->bytes.data();
        content_.keptRows.push_back(std::exchange(current, THandedRow{}));
        return content_.keptRows.back().bytes.data();
    }
    if (keep) {
        THandedRow kept{row, false, {}};
        LoadFileRow(kept);
        content_.keptRows.push_back(std::move(kept));
        return content_.keptRows.back().bytes.data();
    }
    if (current.row >= 0) {
        WriteBackFileRow(current);
        current.row = -1;
    }
    current.row = row;
    try {
        LoadFileRow(current);
    } catch (...) {
        current.row = -1;
        throw;
    }
    return current.bytes.data();
}

void TIEBitmap::FlushFileRows() const {
    if (!content_.file) return;
    WriteBackFileRow(content_.currentRow);
    for (const THandedRow& kept : content_.keptRows) WriteBackFileRow(kept);
}

// Drops the row copies without writing them back; the current copy's bytes stay allocated
// for the next row.
void TIEBitmap::ForgetHandedRows() {
    content_.keptRows.clear();
    content_.currentRow.row = -1;
}

// ---------------------------------------------------------------- any location

uint8_t* TIEBitmap::RowAddress(int row) const {
    if (row < 0 || row >= Height()) return nullptr;
    switch (content_.location) {
        case ieTBitmap:
            return content_.bitmap ? content_.bitmap->ScanLine(row) : nullptr;
        case ieTempFile:
            return content_.file ? FileRow(row, false) : nullptr;
        default:
            return MemoryRow(row);
    }
}

uint8_t* TIEBitmap::ScanRow(int row) {
    if (content_.location == ieTBitmap && row >= 0 && row < Height()) SyncPlatformGeometry();
    return RowAddress(row);
}

uint8_t* TIEBitmap::ScanRowKeep(int row) {
    if (content_.location == ieTempFile && content_.file && row >= 0 && row < Height()) {
        return FileRow(row, true);
    }
    return ScanRow(row);
}

void TIEBitmap::ReleaseRows() {
    if (!content_.file) return;
    FlushFileRows();
    ForgetHandedRows();
}

// Reads a row without disturbing the rows handed out (files are read in place).
void TIEBitmap::ReadRowTo(int row, uint8_t* destination) const {
    if (content_.location == ieTempFile && content_.file) {
        if (const THandedRow* handed = HandedCopyOf(row)) {
            std::memcpy(destination, handed->bytes.data(), content_.rowSize);
            return;
        }
        content_.file->Read(static_cast<int64_t>(row) * content_.rowSize, destination,
                            content_.rowSize);
        return;
    }
    std::memcpy(destination, RowAddress(row), static_cast<size_t>(RowSize()));
}

// Writes the first `count` bytes of a row without reading it first.
void TIEBitmap::WriteRowFrom(int row, const uint8_t* source, int64_t count) {
    if (content_.location == ieTempFile && content_.file) {
        if (THandedRow* handed = HandedCopyOf(row))
            std::memcpy(handed->bytes.data(), source, count);
        content_.file->Write(static_cast<int64_t>(row) * content_.rowSize, source, count);
        return;
    }
    std::memcpy(ScanRow(row), source, static_cast<size_t>(count));
}

// Writes `pattern` into every pixel (one-byte patterns fill whole rows, padding included).
void TIEBitmap::FillRowsWith(const uint8_t* pattern, int patternBytes) {
    std::vector<uint8_t> row(static_cast<size_t>(RowSize()), 0);
    if (patternBytes == 1) {
        std::fill(row.begin(), row.end(), pattern[0]);
    } else {
        for (int x = 0; x < Width(); ++x) {
            std::memcpy(row.data() + static_cast<int64_t>(x) * patternBytes, pattern, patternBytes);
        }
    }
    for (int r = 0; r < Height(); ++r) WriteRowFrom(r, row.data(), RowSize());
}

// Copies the first `bytesPerRow` bytes of the first `rows` rows; two files go file to file.
void TIEBitmap::CopyRowsFrom(const TIEBitmap& source, int rows, int64_t bytesPerRow) {
    if (rows <= 0 || bytesPerRow <= 0) return;
    const bool wholeFile =
        content_.file && source.content_.file && source.content_.location == ieTempFile &&
        content_.location == ieTempFile && source.content_.rowSize == content_.rowSize &&
        bytesPerRow == content_.rowSize;
    if (wholeFile) {
        source.FlushFileRows();
        ForgetHandedRows();
        content_.file->CopyFrom(*source.content_.file,
                                static_cast<int64_t>(rows) * content_.rowSize);
        return;
    }
    // Rows from memory into a file with no row handed out: straight from the source's rows,
    // in a few large writes (a snapshot of a big picture otherwise costs one call per row).
    const bool memoryToFile = content_.file && content_.location == ieTempFile &&
                              source.content_.location != ieTempFile &&
                              bytesPerRow == content_.rowSize && content_.keptRows.empty() &&
                              content_.currentRow.row < 0;
    if (memoryToFile) {
        std::vector<const uint8_t*> sourceRows(static_cast<size_t>(rows));
        for (int r = 0; r < rows; ++r) sourceRows[r] = source.RowAddress(r);
        content_.file->WriteRows(0, sourceRows.data(), rows, bytesPerRow);
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(source.RowSize()));
    for (int r = 0; r < rows; ++r) {
        source.ReadRowTo(r, row.data());
        WriteRowFrom(r, row.data(), bytesPerRow);
    }
}

}  // namespace velkaro
