#include "core/mathutil.h"

void numToCommaText(char* buf, size_t size, int64_t value) {
    if (size == 0) return;

    // Unsigned negation keeps INT64_MIN defined; the magnitude is then cut to
    // its low fifteen digits, so at most five groups are written.
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    magnitude %= 1000000000000000ull;

    // Built backwards: "-999,999,999,999,999" is the longest text.
    char reversed[24];
    size_t n = 0;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0) reversed[n++] = ',';
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++digits;
    } while (magnitude != 0);
    if (value < 0) reversed[n++] = '-';

    const size_t len = n < size - 1 ? n : size - 1;
    for (size_t i = 0; i < len; ++i) buf[i] = reversed[n - 1 - i];
    buf[len] = '\0';
}
