/* Result codes of the common library.
 *
 * Every function of the library answers a ClErrorCode unless its header says
 * otherwise: 0 is success, anything else a failure. The library's own codes
 * are the ones below; a few functions pass a Windows error code through. */
#ifndef COMMON_BASE_ERROR_CODES_H
#define COMMON_BASE_ERROR_CODES_H

#include <stdint.h>

typedef uint32_t ClErrorCode;

#define CL_OK                   0u
#define CL_ERR_WAIT_FAILED      0xE0600001u /* a wait ended neither signalled, abandoned nor timed out */
#define CL_ERR_NO_MEMORY        0xE0600002u /* allocation failed, or a built-in curve group could not be built */
#define CL_ERR_BAD_DATA         0xE0600003u /* input malformed or inconsistent */
#define CL_ERR_BAD_LENGTH       0xE0600004u /* a length not acceptable */
#define CL_ERR_BUFFER_TOO_SMALL 0xE0600005u /* caller's buffer too small; the needed size is written back */
#define CL_ERR_VERIFY_FAILED    0xE0600006u /* a signature or a decrypted padding did not verify */
#define CL_ERR_INVALID_PARAM    0xE0600007u /* null, empty or out-of-range argument, unknown id or type */
#define CL_ERR_NOT_FOUND        0xE0600008u /* a requested item is absent */
#define CL_ERR_TIMEOUT          0xE060000Bu /* a wait timed out */
#define CL_ERR_NOT_INITIALIZED  0xE060000Fu /* set-up that an operation needs was not done first */
#define CL_ERR_NOT_SUPPORTED    0xE0600013u /* algorithm, key type, curve or identifier not supported */
#define CL_ERR_OPEN_FAILED      0xE0600015u /* a file or a named mutex could not be opened */
#define CL_ERR_KDF_FAILED       0xE0600016u /* SM2 key derivation produced no usable output */
#define CL_ERR_RANDOM_FAILED    0xE0600018u /* the random generator failed */
#define CL_ERR_WRITE_FAILED     0xE060001Au /* a file write wrote fewer bytes than asked */
#define CL_ERR_INVALID_HANDLE   0xE060001Cu /* a null byte-buffer handle */
#define CL_ERR_XML_NO_ATTRIBUTE 0xE0607003u /* an XML element has no attribute of that name */
#define CL_ERR_XML_PARSE        0xE0609000u /* XML text could not be loaded or parsed */
#define CL_ERR_FAILED           0xE0FFFFFFu /* general failure without a finer code */

#endif
