/* Flat DER helpers of the earlier library on byte buffers: reading one
 * header, the size of one TLV, writing one TLV, and the tag and length
 * encodings.
 *
 * Tags are held as DerNode holds them: one identifier octet as it is, or,
 * when its low five bits are all ones, first octet x 256 + second octet (a
 * third octet is never read or written).
 *
 * Lengths the tree reads: the short form (0 to 127) and 0x81, 0x82, 0x83
 * followed by one, two or three bytes (up to 16,777,215). Every function
 * reads and writes only within the sizes it is given. */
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

/* DER_READ_STRICT (what trees are built with): the short form, or 0x81,
 * 0x82, 0x83 with the length in its shortest form, so a parsed tree's
 * positions are those of the input; 0x80, 0x84 and above, a long form for
 * a length below 128 and leading zero length bytes are refused.
 * DER_READ_LENIENT: also 0x80 (as length 0), 0x84, and padded long forms,
 * with at most four length bytes. */
#define DER_READ_STRICT  1
#define DER_READ_LENIENT 0

/* Reads the header at bytes against available bytes. CL_ERR_BAD_DATA when
 * the header or the content would run past available, or the tag or the
 * length is not in the accepted form; CL_ERR_INVALID_PARAM for null
 * pointers. *header is written only on success. */
ClErrorCode DerReadHeader(const uint8_t* bytes, uint32_t available, DerHeader* header, int mode);

/* Reads one header with the short form, 0x81 or 0x82 (lengths up to
 * 65,535); header and content must lie within size bytes. Any output
 * pointer may be null. Null bytes or size 0: CL_ERR_INVALID_PARAM; any
 * other header, or one running past size: CL_ERR_BAD_DATA. */
ClErrorCode DerPeekHeader(const uint8_t* bytes, uint32_t size, uint16_t* tag, uint32_t* length,
                          uint8_t* headerSize);

/* Total size (tag + length field + content) of the TLV at bytes: the short
 * form, or a long form of at most four length bytes (0x80 counts as length
 * 0); the whole element must lie within size bytes. 0 when it does not, for null bytes and for
 * any other header. *lengthFieldSize (optional) receives the size of the
 * length field. */
uint32_t DerGetTlvSize(const uint8_t* bytes, uint32_t size, uint32_t* lengthFieldSize);

/* Writes one complete TLV of a one-byte tag into out (outSize bytes) and
 * returns the number of bytes written; with a null out it writes nothing
 * and returns the number it would write. 0 on failure: a two-byte or
 * invalid tag, content (with an added 00) over 65,535 bytes, content that
 * does not fit outSize, a src given with size 0, a null src with a nonzero
 * size.
 *   0x06: src is NUL-terminated dotted OID text (size is not read).
 *   0x02: src is a big-endian unsigned magnitude: leading zero bytes are
 *         dropped (one byte stays), a 00 is put before a set top bit; an
 *         empty magnitude is written as the number zero (02 01 00).
 *   0x03: one 00 byte (no unused bits) is put before the bytes.
 *   other tags: the bytes unchanged. */
uint32_t DerWriteTlv(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize);

/* The writer behind DerWriteTlv for any valid tag, with a content limit. */
uint32_t DerWriteTlvWithin(uint16_t tag, const uint8_t* src, uint32_t size, uint8_t* out, uint32_t outSize,
                           uint32_t maxContent);

/* 1 when tag is one or two valid identifier octets, else 0. */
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
