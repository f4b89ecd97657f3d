/* Velkaro: turn a picture file into a JPEG copy that fits a pixel box and lands near a
   target file size. */
#ifndef VELKARO_H
#define VELKARO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* On Windows the export is Velkaro.dll's ResizeImage, undecorated, with the stdcall
   convention (the callee removes the arguments); elsewhere the platform's C convention. */
#if defined(_WIN32)
#define VELKARO_EXPORT
#define VELKARO_CALL __stdcall
#else
#define VELKARO_EXPORT __attribute__((visibility("default")))
#define VELKARO_CALL
#endif

/* Result codes of ResizeImage. */
enum {
    VELKARO_OK = 0,            /* the JPEG file was written */
    VELKARO_NO_SOURCE = 2,     /* the source path names no existing file */
    VELKARO_FAILED = 3,        /* loading, processing, encoding or writing failed */
    VELKARO_SAME_FOLDER = 4,   /* the save folder is the folder holding the source */
    VELKARO_NO_SAVE_FOLDER = 5 /* the save folder names no existing folder */
};

/* Converts SourcePath into SaveFolder/<name>.jpg. MaxWidth and MaxHeight are clamped to
   100..2000, SharpenFactor to 0..20 and DesiredKB (units of 1000 bytes) to 5..500. Paths are
   UTF-8 on Linux and in the system's ANSI code page on Windows. Safe to call from several
   threads at once on different files. */
VELKARO_EXPORT int32_t VELKARO_CALL ResizeImage(const char* SourcePath, const char* SaveFolder,
                                                int32_t MaxWidth, int32_t MaxHeight,
                                                int32_t SharpenFactor, int32_t DesiredKB);

#ifdef __cplusplus
}
#endif

#endif
