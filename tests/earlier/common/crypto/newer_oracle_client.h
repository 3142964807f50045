/* Runs an oracle program (newer_crypto_oracle.exe, newer_sm2_oracle.exe: a
 * child linked with the newer library) over
 * request lines and collects its answers, for the earlier library's tests.
 * Header only; the test names newer_crypto_oracle under test-depends. */
#ifndef TESTS_EARLIER_COMMON_CRYPTO_NEWER_ORACLE_CLIENT_H
#define TESTS_EARLIER_COMMON_CRYPTO_NEWER_ORACLE_CLIENT_H

#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/earlier/common/crypto/earlier_crypto_support.h"
#include "tests/fixtures/fixture_support.h"

namespace earlier_test {

/* Runs the oracle program (a fixture) over the requests; its answers, one
 * a request. */
inline std::vector<std::string> AskOracle(const wchar_t* program,
                                          const std::vector<std::string>& requests)
{
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string stem = std::string(tmp) + "newer_oracle_" + std::to_string(GetCurrentProcessId());
    std::string req = stem + ".req", ans = stem + ".ans";
    FILE* f = fopen(req.c_str(), "wb");
    for (const auto& r : requests)
        fprintf(f, "%s\n", r.c_str());
    fclose(f);
    PROCESS_INFORMATION pi = {};
    std::wstring args(std::wstring(L"\"") + std::wstring(req.begin(), req.end()) + L"\" \"" +
                      std::wstring(ans.begin(), ans.end()) + L"\"");
    std::vector<std::string> answers;
    if (!fixture::Start(fixture::Path(program), args, &pi))
        return answers;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(code, 0u);
    f = fopen(ans.c_str(), "rb");
    if (f) {
        std::istringstream lines(ReadAll(f));
        std::string line;
        while (std::getline(lines, line))
            answers.push_back(line);
    }
    DeleteFileA(req.c_str());
    DeleteFileA(ans.c_str());
    return answers;
}

inline std::vector<std::string> AskNewer(const std::vector<std::string>& requests)
{
    return AskOracle(L"newer_crypto_oracle.exe", requests);
}

}  // namespace earlier_test

#endif
