// The robustness runner: a test program includes this header once (it holds
// the program's main) and gives RunTarget one parser of outside bytes with
// its valid inputs. Every valid input must be accepted; then its mutants are
// fed one by one. After each input the runner checks that no framed
// MemAlloc block, no OpenSSL allocation and no new/delete allocation is
// left over, and that no guard byte was damaged; a crash or a hang ends the
// program (CTest's time-out names it: the target is printed as it starts).
//
// Settings from the environment: QV_ROBUSTNESS_SEED (default 20261219),
// QV_ROBUSTNESS_RANDOM (random mutants per valid input, default 200).
// A failing mutant is written to T:\robustness\failed\ and named with its
// target, seed and number; inputs kept in tests/robustness/kept/<target>/
// (in the build tree at T:\tests\robustness\kept\) run before everything.
#ifndef TESTS_ROBUSTNESS_RUNNER_H
#define TESTS_ROBUSTNESS_RUNNER_H

#include <gtest/gtest.h>

#include <windows.h>

#include <openssl/crypto.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "tests/robustness/mutations.h"

namespace robust {

// Live allocations of OpenSSL and of this program's new/delete.
inline volatile LONG& OpenSslLive()
{
    static volatile LONG live;
    return live;
}
inline volatile LONG& NewLive()
{
    static volatile LONG live;
    return live;
}

inline void* CountedMalloc(size_t n, const char*, int)
{
    void* p = malloc(n ? n : 1);
    if (p)
        InterlockedIncrement(&OpenSslLive());
    return p;
}
inline void* CountedRealloc(void* p, size_t n, const char*, int)
{
    if (!p)
        return CountedMalloc(n, nullptr, 0);
    if (n == 0) {
        free(p);
        InterlockedDecrement(&OpenSslLive());
        return nullptr;
    }
    return realloc(p, n);
}
inline void CountedFree(void* p, const char*, int)
{
    if (p) {
        free(p);
        InterlockedDecrement(&OpenSslLive());
    }
}

struct Counts {
    uint32_t framed;
    LONG openssl;
    LONG news;
    uint32_t damaged;
};

inline Counts Now()
{
    MemDebugState s;
    MemDebugGetState(&s);
    return Counts{s.liveBlocks, OpenSslLive(), NewLive(), s.damaged};
}

inline uint64_t EnvNumber(const char* name, uint64_t fallback)
{
    const char* v = getenv(name);
    return v && *v ? _strtoui64(v, nullptr, 10) : fallback;
}

inline std::wstring BuildDir()
{
    wchar_t root[MAX_PATH] = L"";
    DWORD n = GetEnvironmentVariableW(L"QV_BUILD_DIR", root, MAX_PATH);
    std::wstring p = (n && n < MAX_PATH) ? root : L"T:\\";
    if (p.back() != L'\\')
        p += L'\\';
    return p;
}

inline Bytes ReadFile(const std::wstring& path)
{
    std::ifstream f(path.c_str(), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Files of a build-tree folder, in name order.
inline std::vector<Bytes> ReadFolder(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &d);
    while (h != INVALID_HANDLE_VALUE) {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(d.cFileName);
        if (!FindNextFileW(h, &d)) {
            FindClose(h);
            h = INVALID_HANDLE_VALUE;
        }
    }
    std::sort(names.begin(), names.end());
    std::vector<Bytes> out;
    for (const std::wstring& n : names)
        out.push_back(ReadFile(folder + L"\\" + n));
    return out;
}

// A parser under test: 1 when it accepted the input, 0 when it refused it.
typedef std::function<int(const uint8_t* data, size_t size)> Parser;
// Extra mutants a target makes of one valid input (besides the shared ones).
typedef std::function<void(const Bytes& valid, Rng& rng, const Visit& visit)> Extra;

struct TargetOptions {
    bool der = false;  // DER header damage and deep nesting apply
    uint32_t randomScale = 1;  // random mutants per input: QV_ROBUSTNESS_RANDOM times this
    Extra extra;
};

class Runner {
public:
    Runner(const char* target, const Parser& parse) : m_target(target), m_parse(parse)
    {
        m_seed = EnvNumber("QV_ROBUSTNESS_SEED", 20261219);
        m_random = EnvNumber("QV_ROBUSTNESS_RANDOM", 200);
        printf("[robustness] target %s, seed %llu\n", target, static_cast<unsigned long long>(m_seed));
        fflush(stdout);
    }

    // Feeds one input and checks what it left behind.
    void Feed(const char* family, const Bytes& input, bool mustAccept = false)
    {
        Feed(family, input.data(), input.size(), mustAccept);
    }
    void Feed(const char* family, const uint8_t* data, size_t size, bool mustAccept = false)
    {
        Counts before = Now();
        int accepted = m_parse(data, size);
        Counts after = Now();
        ++m_number;
        if (accepted)
            ++m_accepted;
        else
            ++m_refused;
        std::string fault;
        if (mustAccept && !accepted)
            fault = "a valid input was refused";
        else if (after.damaged != before.damaged)
            fault = "guard bytes damaged";
        else if (after.framed != before.framed)
            fault = "MemAlloc blocks left: " + std::to_string((long)after.framed - (long)before.framed);
        else if (after.openssl != before.openssl)
            fault = "OpenSSL allocations left: " + std::to_string(after.openssl - before.openssl);
        else if (after.news != before.news)
            fault = "new allocations left: " + std::to_string(after.news - before.news);
        if (!fault.empty())
            Fail(family, data, size, fault);
    }

    void Run(const std::vector<Bytes>& valid, const TargetOptions& options)
    {
        for (const Bytes& kept : ReadFolder(BuildDir() + L"tests\\robustness\\kept\\" + Wide(m_target)))
            Feed("kept", kept);
        Rng rng(m_seed);
        Visit visit = [this](const char* family, const uint8_t* data, size_t size) { Feed(family, data, size); };
        ASSERT_FALSE(valid.empty()) << m_target << ": no valid inputs";
        for (const Bytes& v : valid) {
            Feed("valid", v, true);
            Truncations(v, visit);
            if (options.der)
                DerHeaderDamage(v, visit);
            if (options.extra)
                options.extra(v, rng, visit);
            RandomEdits(v, rng, static_cast<size_t>(m_random * options.randomScale), visit);
        }
        if (options.der) {
            Feed("nested 64", NestedSequences(64));
            Feed("nested 10000", NestedSequences(10000));
        }
        printf("[robustness] %s: %u mutants, %u refused, %u accepted\n", m_target, m_number, m_refused, m_accepted);
        fflush(stdout);
        EXPECT_GT(m_refused, 0u) << m_target << " refused nothing";
    }

private:
    static std::wstring Wide(const char* s) { return std::wstring(s, s + strlen(s)); }

    void Fail(const char* family, const uint8_t* data, size_t size, const std::string& fault)
    {
        std::wstring dir = BuildDir() + L"robustness";
        CreateDirectoryW(dir.c_str(), nullptr);
        dir += L"\\failed";
        CreateDirectoryW(dir.c_str(), nullptr);
        std::string name = std::string(m_target) + "-" + std::to_string(m_seed) + "-" + std::to_string(m_number) + ".bin";
        std::wstring path = dir + L"\\" + Wide(name.c_str());
        std::ofstream(path.c_str(), std::ios::binary).write(reinterpret_cast<const char*>(data), size);
        ADD_FAILURE() << m_target << ": " << fault << " (" << family << ", seed " << m_seed << ", mutant " << m_number
                      << ", written to robustness\\failed\\" << name << ")";
    }

    const char* m_target;
    Parser m_parse;
    uint64_t m_seed = 0, m_random = 0;
    uint32_t m_number = 0, m_refused = 0, m_accepted = 0;
};

}  // namespace robust

// This program's new/delete, counted.
void* operator new(size_t n)
{
    void* p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    InterlockedIncrement(&robust::NewLive());
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    void* p = malloc(n ? n : 1);
    if (p)
        InterlockedIncrement(&robust::NewLive());
    return p;
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept
{
    if (p) {
        InterlockedDecrement(&robust::NewLive());
        free(p);
    }
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

int main(int argc, char** argv)
{
    // Before anything allocates: OpenSSL's allocator and the framed blocks.
    CRYPTO_set_mem_functions(robust::CountedMalloc, robust::CountedRealloc, robust::CountedFree);
    MemDebugEnable();
    LibInit();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#endif
