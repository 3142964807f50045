/* Flat DER helpers on byte buffers: reading one header, the size of one
 * TLV, writing one TLV, and the tag and length encodings.
 *
 * Tags are held as the library's DerNode holds them: one identifier octet
 * as it is (0x02 INTEGER, 0x30 SEQUENCE, 0xA0 [0] constructed), or, when
 * the low five bits of the first octet are all ones, first octet x 256 +
 * second octet. A third identifier octet is never read or written: a
 * second octet with its top bit set is refused, as is a one-octet tag whose
 * low five bits are all ones (it would announce a second octet).
 *
 * Every function reads and writes only within the sizes it is given. */
#ifndef COMMON_CRYPTO_DER_TLV_H
#define COMMON_CRYPTO_DER_TLV_H

#include <stdint.h>
#include "common/base/error_codes.h"

/* One header read from a buffer; data points into that buffer, at the
 * content (length bytes, all within the buffer). */
typedef struct DerHeader {
    uint16_t       tag;
    uint32_t       length;
    const uint8_t* data;
    uint8_t        headerSize;   /* tag bytes + length bytes */
    uint32_t       constructed;  /* 1 when the tag has the constructed bit */
} DerHeader;

/* Header reading modes. DER_READ_STRICT is what trees are built with: it
 * refuses the indefinite length 0x80 and length fields that are not minimal
 * (a long form for a length below 128, leading zero length bytes), so the
 * positions of a parsed tree are those of the input. DER_READ_LENIENT reads
 * them: 0x80 as length 0, a padded long form as its value. */
#define DER_READ_STRICT  1
#define DER_READ_LENIENT 0

/* Reads the header at bytes against available bytes. CL_ERR_BAD_DATA when
 * the header or the content would run past available, a length has more
 * than four significant bytes, or the tag or (strict) the length is not in
 * the accepted form; CL_ERR_INVALID_PARAM for null pointers. *header is
 * written only on success. */
ClErrorCode DerReadHeader(const uint8_t* bytes, uint32_t available, DerHeader* header, int mode);

/* Reads one header leniently; any output pointer may be null. Null bytes or
 * size 0: CL_ERR_INVALID_PARAM; otherwise as DerReadHeader. */
ClErrorCode DerPeekHeader(const uint8_t* bytes, uint32_t size, uint16_t* tag, uint32_t* length,
                          uint8_t* headerSize);

/* Total size (tag + length field + content) of the TLV at bytes, which must
 * lie within size bytes; 0 when it does not, for null bytes and for any
 * header DerPeekHeader refuses. *lengthFieldSize (optional) receives the size
 * of the length field: 1 for the short form and for 0x80, else 1 + the count
 * in its first byte. */
uint32_t DerGetTlvSize(const uint8_t* bytes, uint32_t size, uint32_t* lengthFieldSize);

/* Writes one complete TLV into out (outSize bytes) and returns the number of
 * bytes written; with a null out it writes nothing and returns the number it
 * would write. 0 on failure: a tag that is not one or two valid identifier
 * octets, content that does not fit outSize, a src given with size 0, a null
 * src with a nonzero size.
 *   0x06: src is NUL-terminated dotted OID text (size is not read) encoded
 *         as OidToDer does; text it refuses gives 0.
 *   0x02: src is a big-endian unsigned magnitude: leading zero bytes are
 *         dropped (one byte stays), a 00 is put before a set top bit; an
 *         empty magnitude is written as the number zero (02 01 00).
 *   0x03: one 00 byte (no unused bits) is put before the bytes.
 *   other tags: the bytes unchanged (a null src: empty content).
 * The length is written in the shortest DER form. */
uint32_t DerWriteTlv(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize);

/* DerWriteTlv with a limit: 0 also when the content (with its 00 byte)
 * would be longer than maxContent bytes. */
uint32_t DerWriteTlvWithin(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize,
                           uint32_t maxContent);

/* 1 when tag is a tag the library can write (see above), else 0. */
int DerTagIsValid(uint16_t tag);
/* Reads the tag (1 or 2 bytes) at bytes within available; returns its size,
 * 0 when it does not fit or would need a third octet. */
uint32_t DerReadTag(const uint8_t* bytes, uint32_t available, uint16_t* tag);
/* Writes the tag (1 or 2 bytes) when out is not null; returns its size. */
uint32_t DerEncodeTag(uint16_t tag, uint8_t* out);
/* Writes the DER length (1 to 5 bytes) when out is not null; returns its size. */
uint32_t DerEncodeLength(uint32_t length, uint8_t* out);
/* 1 when the tag has the constructed bit (0x20 of the first octet). */
uint32_t DerTagIsConstructed(uint16_t tag);

#endif
