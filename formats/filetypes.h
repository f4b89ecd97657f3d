// File-type codes: the value of a record's FileType and the key of the format registry.
#pragma once

#include <cstdint>

namespace velkaro {

// Plain 32-bit codes rather than an enum: formats registered from outside bring codes of
// their own, and the record stores whatever code the last load or save used.
using TIOFileType = int32_t;

inline constexpr TIOFileType ioNone = 0;
inline constexpr TIOFileType ioTIFF = 1;
inline constexpr TIOFileType ioGIF = 2;
inline constexpr TIOFileType ioJPEG = 3;
inline constexpr TIOFileType ioPCX = 4;
inline constexpr TIOFileType ioBMP = 5;
inline constexpr TIOFileType ioICO = 6;
inline constexpr TIOFileType ioCUR = 7;
inline constexpr TIOFileType ioPNG = 8;
inline constexpr TIOFileType ioWMF = 9;
inline constexpr TIOFileType ioEMF = 10;
inline constexpr TIOFileType ioTGA = 11;
inline constexpr TIOFileType ioPXM = 12;  // portable pixmap, graymap, bitmap
inline constexpr TIOFileType ioJP2 = 13;  // JPEG 2000 file
inline constexpr TIOFileType ioJ2K = 14;  // JPEG 2000 code stream
inline constexpr TIOFileType ioAVI = 15;  // first frame of a video file; never registered
inline constexpr TIOFileType ioWBMP = 16;
inline constexpr TIOFileType ioPS = 17;
inline constexpr TIOFileType ioPDF = 18;
inline constexpr TIOFileType ioDCX = 19;     // multi-page PCX
inline constexpr TIOFileType ioRAW = 20;     // camera raw
inline constexpr TIOFileType ioBMPRAW = 21;  // raw pixel dump
// 22 and 23 name no format.
inline constexpr TIOFileType ioPSD = 24;
inline constexpr TIOFileType ioIEV = 25;  // vector objects of the document
inline constexpr TIOFileType ioLYR = 26;  // layers of the document
inline constexpr TIOFileType ioALL = 27;  // layers and vector objects
inline constexpr TIOFileType ioDICOM = 28;
// Read through the libraries of their formats.
inline constexpr TIOFileType ioHEIF = 40;  // HEIC and other HEIF pictures
inline constexpr TIOFileType ioAVIF = 41;
inline constexpr TIOFileType ioWEBP = 42;
inline constexpr TIOFileType ioJXL = 43;  // JPEG XL

}  // namespace velkaro
