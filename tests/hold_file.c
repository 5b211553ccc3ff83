/* Holds a file open with no sharing, as a spreadsheet holds the workbook it shows, until its standard
 * input ends: the Windows tests run calcframe-host against the held file. */
#include <stdio.h>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return 1;
    fputs("held\n", stdout);
    fflush(stdout);
    while (getchar() != EOF) {}
    CloseHandle(h);
    return 0;
}
