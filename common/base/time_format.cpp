/*
 * Writes a date as text by a pattern. TimeFormat renders the fields into a local table of letters
 * once, then walks the pattern in rounds: each round tries the letters in table order and then
 * copies one character as it stands. Put and PutRest append to a growing buffer; the first failed
 * append ends the walk and is reported as out of memory.
 */
#include "common/base/time_format.h"

#include <stdio.h>
#include <string.h>

#include "common/base/byte_buffer.h"
#include "common/base/bytes.h"

namespace {
/* How a letter's run is written: whole groups of `group` letters give
 * `text`; what remains is handled by `Rest`. */
enum RestKind {
    REST_YEAR,      /* 2-3 left: the last two digits (then a lone Y); 1: the letter */
    REST_NUMBER,    /* 1 left: the number without a leading zero */
    REST_LETTERS,   /* the letters themselves */
    REST_INITIAL,   /* 1 left: the text's first character */
};

// text is filled anew in each call and holds at most 7 characters and the NUL.
struct Piece {
    char letter;
    uint32_t group;
    RestKind rest;
    char text[8];
};

bool Put(ByteBuffer* b, const char* s, uint32_t n)
{
    return BufAppend(b, s, n) == CL_OK;
}

bool PutRest(ByteBuffer* b, const Piece& p, uint32_t left)
{
    uint32_t len = static_cast<uint32_t>(strlen(p.text));
    switch (p.rest) {
    case REST_YEAR:
        // For 2024, YY gives 24, YYY gives 24Y and a single Y stays Y. After a full group the same
        // applies: YYYYYY gives 202424.
        if (left >= 2 && !Put(b, p.text + len - 2, 2))
            return false;
        return left % 2 == 0 || Put(b, "Y", 1);
    case REST_NUMBER:
        // Number pieces have groups of 2, so one letter is left here: 05 becomes 5, 00 becomes 0
        // and 12 stays 12.
        return Put(b, p.text[0] == '0' ? p.text + 1 : p.text, p.text[0] == '0' ? 1 : 2);
    case REST_INITIAL:
        return Put(b, p.text, 1);
    case REST_LETTERS:
        for (uint32_t i = 0; i < left; ++i)
            if (!Put(b, &p.letter, 1))
                return false;
        return true;
    }
    return false;
}

void Number(char* out, const char* format, unsigned value)
{
    // _snprintf adds no NUL when the output fills the buffer, so the last element is set by hand;
    // out must have 8.
    _snprintf(out, 8, format, value);
    out[7] = 0;
}
}

ClErrorCode TimeFormat(const DateTime* r, const char* pattern, char* output, uint32_t* length)
{
    if (!TimeIsValid(r) || !length)
        return CL_ERR_INVALID_PARAM;
    if (!pattern || !*pattern) {
        char text[40];
        int n = _snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", r->year, r->month,
                          r->day, r->hour, r->minute, r->second);
        return StrCopyOut(text, static_cast<uint32_t>(n), output, length);
    }

    // Hours 0 and 12 both give 12, and 13 gives 1.
    unsigned hour12 = r->hour % 12 ? r->hour % 12 : 12;
    Piece pieces[] = {
        {'Y', 4, REST_YEAR, ""},    {'M', 2, REST_NUMBER, ""}, {'D', 2, REST_NUMBER, ""},
        {'H', 2, REST_NUMBER, ""},  {'h', 2, REST_NUMBER, ""}, {'m', 2, REST_NUMBER, ""},
        {'s', 2, REST_NUMBER, ""},  {'S', 3, REST_LETTERS, ""}, {'u', 3, REST_LETTERS, ""},
        {'t', 2, REST_INITIAL, ""},
    };
    Number(pieces[0].text, "%04u", r->year);
    Number(pieces[1].text, "%02u", r->month);
    Number(pieces[2].text, "%02u", r->day);
    Number(pieces[3].text, "%02u", r->hour);
    Number(pieces[4].text, "%02u", hour12);
    Number(pieces[5].text, "%02u", r->minute);
    Number(pieces[6].text, "%02u", r->second);
    Number(pieces[7].text, "%03u", r->millisecond);
    Number(pieces[8].text, "%03u", r->microsecond);
    strcpy(pieces[9].text, r->hour < 12 ? "AM" : "PM");

    ByteBuffer* b = nullptr;
    if (BufCreate(&b))
        return CL_ERR_NO_MEMORY;
    bool ok = true;
    const char* p = pattern;
    for (;;) {
        // Table order matters: YYYYMMDD is taken in one round, but a letter that stands earlier in
        // the table than the one just matched is not tried again until the next round.
        for (const Piece& piece : pieces) {
            uint32_t run = 0;
            while (p[run] == piece.letter)
                ++run;
            // At 7 milliseconds, SSSS gives one group and one letter left, so 007S.
            for (uint32_t g = 0; ok && g < run / piece.group; ++g)
                ok = Put(b, piece.text, static_cast<uint32_t>(strlen(piece.text)));
            if (ok && run % piece.group)
                ok = PutRest(b, piece, run % piece.group);
            p += run;
        }
        /* The round's literal, the terminating NUL included. */
        ok = ok && Put(b, p, 1);
        // Leaving before the step below keeps p from passing the NUL.
        if (!ok || !*p)
            break;
        ++p;
    }
    ClErrorCode rc = ok ? StrCopyOut(reinterpret_cast<const char*>(BufGetData(b)), BufGetLength(b),
                                     output, length)
                        : CL_ERR_NO_MEMORY;
    BufFree(&b);
    return rc;
}
