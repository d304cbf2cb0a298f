// The hexadecimal dump of message data: lines of 16 columns with the offset, eight groups of
// four hex digits and a text column, multibyte characters of the locale kept whole across the
// end of a line.
//
// A line's columns are its bytes' offsets modulo 16. A multibyte character that starts near the
// end of a line is printed whole there; the columns it runs past column 15 are printed without
// group blanks and carried to the next line as blank filler columns, and the text column of
// the overflowing line is pulled left by the same amount so that it stays in place.
#include "msgprobe/display/display.h"

#include <cctype>
#include <cstdio>

#include "msgprobe/display/display_chars.h"

namespace {

enum {
    DUMP_COLUMNS = 16,
    DUMP_LINES_PER_BLOCK = 60,
};

// Prints one column's hex digits: a blank first when the column opens a group (even columns
// inside the line only).
void print_hex_column(int column, MQBYTE byte)
{
    if (column < DUMP_COLUMNS && column % 2 == 0)
        fputc(' ', stdout);
    printf("%02X", byte);
}

} // namespace

void printDumpFormat(const MQBYTE* data, int totalLength, int dumpLength)
{
    printf("data length: %d", totalLength);
    dumpmsg(data, dumpLength);
}

void dumpmsg(const MQBYTE* data, int length)
{
    if (data == nullptr || length < 0)
        length = 0;
    display_use_environment_locale();
    const int longest = display_longest_char();
    // A line's text column: the filler, its 16 columns and a character's overflow (below 16).
    char text[3 * DUMP_COLUMNS];
    int textLen = 0;
    int offset = 0;
    int carry = 0;
    int lines = 0;

    while (offset < length) {
        printf("\n%08X: ", static_cast<unsigned>(offset));
        textLen = 0;

        // Columns already printed at the end of the previous line.
        for (int toGo = carry; toGo > 0; toGo--) {
            fputs("  ", stdout);
            if (toGo % 2 != 0)
                fputc(' ', stdout);
            text[textLen++] = ' ';
        }

        int column = carry;
        while (column < DUMP_COLUMNS && offset < length) {
            int n = display_char_length(data + offset, length - offset);
            if (n >= 2) {
                for (int k = 0; k < n; k++)
                    print_hex_column(column + k, data[offset + k]);
                for (int k = 0; k < n; k++)
                    text[textLen++] = static_cast<char>(data[offset + k]);
                column += n;
                offset += n;
                continue;
            }
            print_hex_column(column, data[offset]);
            text[textLen++] = std::isprint(data[offset]) ? static_cast<char>(data[offset]) : '.';
            column++;
            offset++;
        }

        int over = column > DUMP_COLUMNS ? column - DUMP_COLUMNS : 0;
        carry = over;
        for (; column < DUMP_COLUMNS; column++) {
            if (column % 2 == 0)
                fputc(' ', stdout);
            fputs("  ", stdout);
            text[textLen++] = ' ';
        }
        for (int pad = 2 * (longest - 1 - over); pad > 0; pad--)
            fputc(' ', stdout);
        fputs(" '", stdout);
        fwrite(text, 1, static_cast<std::size_t>(textLen), stdout);
        fputc('\'', stdout);

        lines++;
        if (lines % DUMP_LINES_PER_BLOCK == 0)
            fputs("\n ", stdout);
    }
    fputc('\n', stdout);
}
