/* The request loop of the newer-library oracle programs: reads the request
 * file, splits each line into words ("-" becomes an empty word), and writes
 * one answer line a request. Header only. */
#ifndef TESTS_EARLIER_COMMON_CRYPTO_ORACLE_LOOP_H
#define TESTS_EARLIER_COMMON_CRYPTO_ORACLE_LOOP_H

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/base/error_codes.h"
#include "tests/earlier/common/crypto/earlier_crypto_support.h"

namespace earlier_test {

typedef std::string (*OracleAnswer)(const std::vector<std::string>& words);

/* The answer line of a request the library refused: "ERR" and its code. */
inline std::string OracleError(ClErrorCode rc)
{
    char b[32];
    snprintf(b, sizeof b, "ERR %08x", (unsigned)rc);
    return b;
}

/* Usage: program request answer. 0, or 2 for bad arguments, 3 for files
 * that cannot be opened. */
inline int OracleMain(int argc, char** argv, OracleAnswer answer)
{
    if (argc != 3)
        return 2;
    FILE* in = fopen(argv[1], "rb");
    FILE* out = fopen(argv[2], "wb");
    if (!in || !out)
        return 3;
    std::istringstream lines(ReadAll(in));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> w = RequestWords(line);
        if (!w.empty())
            fprintf(out, "%s\n", answer(w).c_str());
    }
    fclose(out);
    return 0;
}

}  // namespace earlier_test

#endif
