/* The engine's own result codes beside the common library's (which are in
 * common/base/error_codes.h). */
#ifndef SETUP_SETUP_ERRORS_H
#define SETUP_SETUP_ERRORS_H

#define SETUP_ERR_ABORTED      0xE0603007u /* the progress callback ended the run */
#define SETUP_ERR_ITEM_MISSING 0xE0609001u /* a script item the engine needs is absent */

#endif
