#pragma once

#include <QByteArray>
#include <QRandomGenerator>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// Looks through this process's own writable memory (heap, thread stacks, anonymous maps) for
// a secret, as a core file or a same-user ptrace would see it. The secret is known to the
// test only masked (every byte XOR Mask), so the search itself never puts it in memory.
namespace MemoryScan {

constexpr char Mask = 0x5a;

// `length` random lowercase letters, masked; unique enough that no other memory holds them.
inline QByteArray maskedSecret(int length = 32)
{
    QByteArray masked(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        masked[i] = char('a' + QRandomGenerator::global()->bounded(26)) ^ Mask;
    return masked;
}

// The secret itself, in a new buffer the caller owns (and should move on, not copy).
inline QByteArray unmask(const QByteArray &masked)
{
    QByteArray secret(masked.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < masked.size(); ++i)
        secret[i] = masked[i] ^ Mask;
    return secret;
}

// Whether `text` (a QString, UTF-16) is the secret.
inline bool isSecret(const QString &text, const QByteArray &masked)
{
    if (text.size() != masked.size())
        return false;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        if (text.at(i).unicode() != char16_t(uchar(masked[i] ^ Mask)))
            return false;
    }
    return true;
}

namespace Internal {
// Whether `bytes` holds the secret at `at`, as UTF-8 (step 1) or UTF-16 (step 2).
inline bool matchesAt(const uchar *bytes, size_t size, size_t at, const QByteArray &masked,
                      int step)
{
    const size_t length = size_t(masked.size()) * size_t(step);
    if (at + length > size)
        return false;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const size_t where = at + size_t(i) * size_t(step);
        if (bytes[where] != uchar(masked[i] ^ Mask))
            return false;
        if (step == 2 && bytes[where + 1] != 0)
            return false;
    }
    return true;
}
} // namespace Internal

// Whether any readable and writable mapping of this process holds the secret, as UTF-8 or
// as UTF-16 text. The scan allocates nothing on the heap: a freed copy would be handed out
// again to the scan's own allocations and overwritten before it is seen.
inline bool holds(const QByteArray &masked)
{
    constexpr size_t MapsSize = size_t(4) << 20;
    constexpr size_t ChunkSize = size_t(1) << 20;
    void *area = ::mmap(nullptr, MapsSize + ChunkSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return true; // cannot tell: counts as found, so a test does not pass on nothing
    char *const maps = static_cast<char *>(area);
    uchar *const chunk = static_cast<uchar *>(area) + MapsSize;
    size_t mapsLength = 0;
    const int mapsFile = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    bool found = mapsFile < 0 || memory < 0;
    while (!found && mapsLength < MapsSize - 1) {
        const ssize_t got = ::read(mapsFile, maps + mapsLength, MapsSize - 1 - mapsLength);
        if (got <= 0)
            break;
        mapsLength += size_t(got);
    }
    maps[mapsLength] = '\0';

    const size_t overlap = size_t(masked.size()) * 2;
    const uchar first = uchar(masked[0] ^ Mask);
    for (char *line = maps; !found && *line;) {
        char *next = std::strchr(line, '\n');
        if (next)
            *next++ = '\0';
        else
            next = line + std::strlen(line);
        // "start-end perms ...": only memory that can be written can hold a copy.
        char *cursor = nullptr;
        const quint64 start = std::strtoull(line, &cursor, 16);
        const quint64 end = *cursor == '-' ? std::strtoull(cursor + 1, &cursor, 16) : 0;
        const bool writable = *cursor == ' ' && cursor[1] == 'r' && cursor[2] == 'w';
        for (quint64 at = start; writable && at < end && !found;) {
            const size_t want = size_t(qMin<quint64>(ChunkSize, end - at));
            const ssize_t got = ::pread(memory, chunk, want, off_t(at));
            if (got <= 0)
                break;
            for (size_t i = 0; i < size_t(got) && !found; ++i) {
                if (chunk[i] == first)
                    found = Internal::matchesAt(chunk, size_t(got), i, masked, 1) ||
                            Internal::matchesAt(chunk, size_t(got), i, masked, 2);
            }
            // The next read starts a little before this one ended, so a secret across the
            // edge is seen whole.
            at += size_t(got) > overlap ? size_t(got) - overlap : size_t(got);
        }
        line = next;
    }
    if (mapsFile >= 0)
        ::close(mapsFile);
    if (memory >= 0)
        ::close(memory);
    ::munmap(area, MapsSize + ChunkSize);
    return found;
}

} // namespace MemoryScan
