/* A Windows program that uses Velkaro.dll as its callers do: loads it by name, binds
   ResizeImage by name through a stdcall pointer and passes ANSI paths. Checks every result
   code, names with spaces and with letters of the ANSI code page, a source another process
   holds open, and that a killed process leaves no temporary file.
     resize_caller SAMPLE.png WORK_FOLDER TEMP_HOLDER.exe
   Prints one line per check and "N passed, N failed"; exits 1 on any failure. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Pointer type for the export: six 32-bit arguments passed with __stdcall, and a 32-bit result
   code (0, 2, 3, 4 and 5 are the codes checked below). If the export used another convention, the
   stack would drift, which CheckCodes measures. */
typedef int32_t(__stdcall* TResizeImage)(const char* SourcePath, const char* SaveFolder,
                                         int32_t MaxWidth, int32_t MaxHeight, int32_t SharpenFactor,
                                         int32_t DesiredKB);

/* Bound once in main before any check runs; every check calls the library through this pointer, so
   none of them may run before binding. */
static TResizeImage resize;
/* Tallies kept by Check; main prints both, and any failure makes the exit status 1. */
static int passed;
static int failed;

/* Each check gives one output line, so the count of lines matches passed plus failed. */
static void Check(int ok, const char* what) {
    printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (ok) {
        ++passed;
    } else {
        ++failed;
    }
}

/* Calls with fixed 500 x 500, sharpen 4 and 50 KB, and puts the actual code next to the expected
   one in the line, so a failure shows what came back; snprintf cuts a description too long for
   1024 bytes. */
static void CheckCode(int32_t expected, const char* source, const char* folder, const char* what) {
    const int32_t code = resize(source, folder, 500, 500, 4, 50);
    char line[1024];
    snprintf(line, sizeof line, "%s (code %d, expected %d)", what, (int)code, (int)expected);
    Check(code == expected, line);
}

/* True for folders as well as files, since any attributes at all count as existing. */
static int Exists(const char* path) {
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

/* Always joins with a backslash; a result longer than `size` is cut short by snprintf rather than
   overflowing. */
static void Join(char* out, size_t size, const char* folder, const char* name) {
    snprintf(out, size, "%s\\%s", folder, name);
}

/* The address of a fresh frame: it moves when a call leaves the stack pointer elsewhere, as
   a mismatched calling convention does on 32-bit Windows. */
static __attribute__((noinline)) uintptr_t StackMark(void) {
    /* volatile keeps the variable in memory, so it has a real stack address to take. */
    volatile char here = 0;
    return (uintptr_t)&here;
}

/* The order of the checks matters: the copied source and the notes.txt file made here are reused
   by later checks, and the change of current directory lasts for the rest of the run. */
static void CheckCodes(const char* sample, const char* work) {
    char source[MAX_PATH], out[MAX_PATH], written[MAX_PATH], text[MAX_PATH], file[MAX_PATH];
    Join(source, sizeof source, work, "in\\picture one.png");
    Join(out, sizeof out, work, "out folder");
    Join(written, sizeof written, out, "picture one.jpg");
    /* The result is ignored, so a folder left from an earlier run does not stop the checks. */
    CreateDirectoryA(out, NULL);
    /* FALSE lets the copy overwrite a file left from an earlier run. */
    Check(CopyFileA(sample, source, FALSE), "sample copied to a name with a space");

    CheckCode(0, source, out, "a picture is written");
    Check(Exists(written), "the copy is named after the source, with .jpg");

    Join(text, sizeof text, work, "in\\notes.txt");
    /* The content is still a PNG, yet code 3 is expected: the name's extension, not the content,
       decides here. */
    CopyFileA(sample, text, FALSE);
    CheckCode(3, text, out, "an extension no decoder reads");

    Join(file, sizeof file, work, "in\\missing.png");
    CheckCode(2, file, out, "a missing source");
    Join(file, sizeof file, work, "in");
    CheckCode(2, file, out, "a folder as the source");
    /* Both the source and the folder are missing, and 2 is expected, so the source must be checked
       before the save folder. */
    CheckCode(2, file, "Z:\\no\\such\\folder", "a missing source wins over a missing folder");

    Join(file, sizeof file, work, "no such folder");
    CheckCode(5, source, file, "a missing save folder");
    /* notes.txt exists since the copy above, so it stands as a path that is a file, not a folder. */
    CheckCode(5, source, text, "a file as the save folder");

    Join(file, sizeof file, work, "IN\\");
    /* Code 4 is expected for the source's own folder even in other letter case and with a trailing
       backslash, so the comparison must see through both. */
    CheckCode(4, source, file, "the source's folder, other case, trailing backslash");
    /* From here on, relative paths passed to the library resolve under the work folder, including
       those in the loop below. */
    SetCurrentDirectoryA(work);
    /* ".\in\..\in" resolves to work\in, the folder that holds the source. */
    CheckCode(4, source, ".\\in\\..\\in", "the source's folder as a relative path");
    CheckCode(0, "in\\picture one.png", "out folder", "relative source and save folder");

    /* Many calls: with the wrong convention the stack pointer drifts 24 bytes a call. */
    const uintptr_t before = StackMark();
    int allAsExpected = 1;
    for (int i = 0; i < 20000; ++i) {
        /* Width 0, negative heights and growing sizes still give 2: a missing source is reported
           whatever the other arguments are. */
        allAsExpected &= resize("in\\missing.png", "out folder", i, -i, i, i) == 2;
        allAsExpected &= resize(source, "no such folder", 500, 500, 4, 50) == 5;
    }
    /* Twenty real conversions, with widths 100 to 119, sharpen 0 to 19 and sizes of 5 to 24 KB. */
    for (int i = 0; i < 20; ++i) allAsExpected &= resize(source, out, 100 + i, 200, i, 5 + i) == 0;
    /* 2 calls x 20000 rounds + 20 = 40,020. */
    Check(allAsExpected, "40,020 calls give their codes");
    /* Both marks are taken from the same frame depth of this function, so with balanced calls the
       addresses match exactly. */
    Check(StackMark() == before, "the stack pointer is where it was after them");
}

/* Names in the ANSI code page: 0xE9 is e acute in code page 1252. */
static void CheckAnsiNames(const char* sample, const char* work) {
    /* The escaped bytes name these letters only in code page 1252; on other code pages the section
       prints a skip line and counts neither as passed nor as failed. */
    if (GetACP() != 1252) {
        printf("skipped: the ANSI code page is %u, not 1252\n", GetACP());
        return;
    }
    char folder[MAX_PATH], source[MAX_PATH], written[MAX_PATH];
    Join(folder, sizeof folder, work, "r\xe9sum\xe9 out");
    Join(source, sizeof source, work, "in\\caf\xe9 cr\xe8me.png");
    Join(written, sizeof written, folder, "caf\xe9 cr\xe8me.jpg");
    CreateDirectoryA(folder, NULL);
    Check(CopyFileA(sample, source, FALSE),
          "sample copied to a name with letters of code page 1252");
    CheckCode(0, source, folder, "a source and a save folder named in code page 1252");
    Check(Exists(written), "the copy carries the same letters");
    wchar_t wide[MAX_PATH];
    /* Turns the ANSI path into UTF-16 with the same code page the library received, so the wide
       name can be compared with the literal letters and looked up through the W API. */
    MultiByteToWideChar(CP_ACP, 0, written, -1, wide, MAX_PATH);
    Check(wcsstr(wide, L"caf\u00e9 cr\u00e8me.jpg") != NULL &&
              GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES,
          "the file system holds the letters themselves");
}

/* CreateProcess may write into its command-line argument, so the text is first copied into a local
   writable buffer; the result is nonzero on success. */
static int StartProcess(const char* commandLine, PROCESS_INFORMATION* process) {
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    char line[2 * MAX_PATH];
    snprintf(line, sizeof line, "%s", commandLine);
    /* No handles are inherited and the child gets the parent's environment and current directory. */
    return CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process);
}

static void EndProcess(PROCESS_INFORMATION* process) {
    /* Exit code 9. The wait of up to 10 s makes sure the process has ended before the caller looks
       at what it left behind. */
    TerminateProcess(process->hProcess, 9);
    WaitForSingleObject(process->hProcess, 10000);
    CloseHandle(process->hProcess);
    CloseHandle(process->hThread);
}

/* Another program reading the source meanwhile, as a viewer does. */
static void CheckHeldSource(const char* self, const char* work) {
    char source[MAX_PATH], out[MAX_PATH], line[3 * MAX_PATH];
    Join(source, sizeof source, work, "in\\picture one.png");
    Join(out, sizeof out, work, "out folder");
    /* Both paths are quoted because they contain spaces. */
    snprintf(line, sizeof line, "\"%s\" --hold \"%s\"", self, source);
    /* Manual-reset and created unsignalled before the child starts, so the child's OpenEventA
       finds it and the signal stays set for the wait. */
    HANDLE ready = CreateEventA(NULL, TRUE, FALSE, "VelkaroCallerHolding");
    PROCESS_INFORMATION holder;
    if (!StartProcess(line, &holder)) {
        Check(0, "the holding process starts");
        return;
    }
    /* If the child cannot open the file it exits without signalling, and this wait fails after 30
       s. */
    Check(WaitForSingleObject(ready, 30000) == WAIT_OBJECT_0,
          "another process holds the source open");
    /* The child holds a read handle that shares only reading, so this succeeds only if the library
       opens the source for reading alone and shares reading with others. */
    CheckCode(0, source, out, "a source another process reads is converted");
    EndProcess(&holder);
    CloseHandle(ready);
}

/* Runs in the child. It exits with 1 if the source cannot be opened; otherwise it keeps the handle
   open and sleeps until EndProcess kills it. */
static int HoldOpen(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE) return 1;
    HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, "VelkaroCallerHolding");
    SetEvent(ready);
    Sleep(INFINITE);
    return 0;
}

/* Counts the IMG-*.tmp files in the folder; FindFirstFileA fails when nothing matches, which gives
   0. The do/while counts the first match and then each further one. */
static int TemporaryFiles(const char* folder) {
    char pattern[MAX_PATH];
    Join(pattern, sizeof pattern, folder, "IMG-*.tmp");
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    int count = 0;
    do ++count;
    while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

/* The holder keeps a picture's rows in a temporary file until it is killed. */
static void CheckKilledProcess(const char* holder, const char* work) {
    char folder[MAX_PATH], line[3 * MAX_PATH];
    Join(folder, sizeof folder, work, "temporary");
    CreateDirectoryA(folder, NULL);
    /* The holder gets the folder as its only argument and keeps its temporary file there. */
    snprintf(line, sizeof line, "\"%s\" \"%s\"", holder, folder);
    PROCESS_INFORMATION process;
    if (!StartProcess(line, &process)) {
        Check(0, "the temporary-file holder starts");
        return;
    }
    int seen = 0;
    for (int i = 0; i < 300 && !seen; ++i) {
        seen = TemporaryFiles(folder) > 0;
        if (!seen) Sleep(100);
    }
    Check(seen, "a running process has its IMG-XXXXXXXX.tmp file");
    EndProcess(&process);
    /* Starts at 1 so the loop looks at least once. */
    int left = 1;
    for (int i = 0; i < 50 && left; ++i) {
        left = TemporaryFiles(folder) > 0;
        if (left) Sleep(100);
    }
    Check(!left, "the killed process left no temporary file");
}

int main(int argc, char** argv) {
    /* The --hold form is this program started again by CheckHeldSource; it skips loading the
       library entirely. */
    if (argc == 3 && strcmp(argv[1], "--hold") == 0) return HoldOpen(argv[2]);
    if (argc != 4) {
        fprintf(stderr, "usage: resize_caller SAMPLE.png WORK_FOLDER TEMP_HOLDER.exe\n");
        return 2;
    }
    HMODULE library = LoadLibraryA("Velkaro.dll");
    Check(library != NULL, "Velkaro.dll loads");
    if (library == NULL) return 1;
    /* Looks up the undecorated name, so the library must export ResizeImage without stdcall
       decoration. The cast through a void function pointer converts the FARPROC result to the
       six-argument type. */
    resize = (TResizeImage)(void (*)(void))GetProcAddress(library, "ResizeImage");
    Check(resize != NULL, "ResizeImage is bound by its plain name");
    if (resize == NULL) return 1;

    char work[MAX_PATH], in[MAX_PATH];
    /* Made absolute so the paths stay valid after CheckCodes changes the current directory, and
       when they are handed to child processes. */
    GetFullPathNameA(argv[2], MAX_PATH, work, NULL);
    Join(in, sizeof in, work, "in");
    /* The work folder is created before "in" because CreateDirectoryA makes only one level. */
    CreateDirectoryA(work, NULL);
    CreateDirectoryA(in, NULL);
    /* CheckCodes must run first: it creates "picture one.png" and "out folder", which
       CheckHeldSource reuses. */
    CheckCodes(argv[1], work);
    CheckAnsiNames(argv[1], work);
    CheckHeldSource(argv[0], work);
    CheckKilledProcess(argv[3], work);

    printf("%d passed, %d failed\n", passed, failed);
    /* Exit status 0 only when no check failed; a skipped section does not count. */
    return failed == 0 ? 0 : 1;
}
