// The marker search: the format's state machine, run only where it can matter.
#include "driver/marker_search.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

// Where the file has a descriptor, Linux reads it by position, each block into
// the same page-aligned place (as fast as the kernel's copy gets); a file in
// memory, and the DOS build, go through stdio.
#if defined(__unix__) && __STDC_HOSTED__
#define PMCONF_POSITIONED_READ 1
#include <errno.h>
#include <unistd.h>
#endif

// The candidate filter uses SSE2 where the processor has it; the DOS build (and
// a host build with PMCONF_PORTABLE_SEARCH, for its tests) skips instead.
#if defined(__SSE2__) && !defined(PMCONF_PORTABLE_SEARCH)
#define PMCONF_SSE2_SEARCH 1
#include <emmintrin.h>
// Where the processor has AVX2 or AVX-512 (asked at run time), wider at a
// time; PMCONF_NO_AVX2_SEARCH and PMCONF_NO_AVX512_SEARCH leave them out, for
// the tests of the narrower ones.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(PMCONF_NO_AVX2_SEARCH)
#define PMCONF_AVX2_SEARCH 1
#include <immintrin.h>
#endif
#endif

namespace pmconf {

constexpr char database_marker[] = "!!MACHINE_DB!!";

namespace {

// The search reads the file in blocks; only its speed depends on their size. The
// large block is borrowed from the heap for the search alone; without it the
// search goes on in small blocks. A hosted build reads 256 KB a call, which the
// processor's second-level cache holds while the block is looked at; the DOS
// build keeps to what its small heap can lend.
#if __STDC_HOSTED__
constexpr size_t large_search_block = 256 * 1024;
#else
constexpr size_t large_search_block = 16384;
#endif
constexpr size_t small_search_block = 256;
// Linux reads into a page of its own; DOS spares its heap the room.
#if PMCONF_POSITIONED_READ
constexpr uintptr_t read_alignment = 4096;
#else
constexpr uintptr_t read_alignment = 1;
#endif
uint8_t small_block[small_search_block];

constexpr uint8_t marker_byte(int k) { return static_cast<uint8_t>(database_marker[k]); }
constexpr uint8_t bang = marker_byte(0);

// The length of the row of '!' at bytes, at most n.
size_t bang_row(const uint8_t* bytes, size_t n)
{
    size_t i = 0;
    // A word at a time: all its bytes are '!' when it equals a word of them.
    size_t bangs;
    memset(&bangs, bang, sizeof bangs);
    for (size_t word; i + sizeof word <= n; i += sizeof word) {
        memcpy(&word, bytes + i, sizeof word);
        if (word != bangs) break;
    }
    while (i < n && bytes[i] == bang) ++i;
    return i;
}

// The marker's state machine: matched counts the marker bytes seen so far. A
// byte that breaks a partial match is not compared with the marker's first byte
// again, so "!!!MACHINE_DB!!" holds no marker. Runs over n bytes; true when the
// marker ends in them, with at the index behind it.
bool run_marker_machine(const uint8_t* bytes, size_t n, int& matched, size_t& at)
{
    size_t i = 0;
    while (i < n) {
        if (matched == 0) {
            // Only a '!' starts a match: the bytes up to the next one are skipped.
            const void* next = memchr(bytes + i, bang, n - i);
            if (next == nullptr) return false;
            i = static_cast<size_t>(static_cast<const uint8_t*>(next) - bytes);
        }
        if (matched <= 2 && bytes[i] == bang) {
            // In a row of '!' the machine goes 0, 1, 2 (the third breaks the
            // match, wanting 'M') and round again.
            size_t row = bang_row(bytes + i, n - i);
            matched = static_cast<int>((static_cast<size_t>(matched) + row) % 3);
            i += row;
            continue;
        }
        if (bytes[i++] == marker_byte(matched)) {
            if (++matched == database_marker_length) {
                at = i;
                return true;
            }
        } else {
            matched = 0;
        }
    }
    return false;
}

// The file the search reads: by position where it has a descriptor, else in
// order through stdio (each read starts where the one before ended).
struct BlockReader {
    FILE* file;
    int descriptor;

    explicit BlockReader(FILE* f) : file(f), descriptor(-1)
    {
#if PMCONF_POSITIONED_READ
        descriptor = fileno(f);
#endif
    }

    // Up to n bytes from `position` at `into`; 0 at the end or on an error.
    size_t read(long position, uint8_t* into, size_t n)
    {
#if PMCONF_POSITIONED_READ
        if (descriptor >= 0) {
            for (;;) {
                ssize_t got = pread(descriptor, into, n, static_cast<off_t>(position));
                if (got >= 0) return static_cast<size_t>(got);
                if (errno != EINTR) return 0;
            }
        }
#endif
        (void)position;
        return fread(into, 1, n, file);
    }
};

// The machine over the file from `position` (machine in state matched) to
// `length`, in blocks of block_size.
bool search_from(BlockReader& reader, long position, int matched, long length, uint8_t* block, size_t block_size,
                 long& behind_marker)
{
    while (position < length) {
        size_t want = block_size;
        if (length - position < static_cast<long>(want)) want = static_cast<size_t>(length - position);
        size_t got = reader.read(position, block, want);
        if (got == 0) return false;
        size_t at;
        if (run_marker_machine(block, got, matched, at)) {
            behind_marker = position + static_cast<long>(at);
            return true;
        }
        position += static_cast<long>(got);
    }
    return false;
}

// Which states of the machine go on to the next state on a byte: bit k of
// advancing[c] is set when the marker's byte k is c.
struct AdvancingStates {
    uint16_t states[256];
    constexpr AdvancingStates() : states()
    {
        for (int k = 0; k < database_marker_length; ++k) states[marker_byte(k)] |= static_cast<uint16_t>(1u << k);
    }
};
constexpr AdvancingStates advancing;
constexpr uint16_t every_state = (1u << database_marker_length) - 1;

// The machine's state after bytes[from, to) whatever it was at from, or -1 when
// those bytes leave it open, where no marker ends before `to` (each candidate
// before it was refused). All the states it might be in are run at once, as a
// set: a byte moves the states that expect it one on and sends all the others
// to 0. Rows of marker bytes keep several apart; other bytes bring them
// together soon.
int settled_state(const uint8_t* bytes, size_t from, size_t to)
{
    unsigned states = every_state;
    for (size_t i = from; i < to; ++i) {
        unsigned moving = states & advancing.states[bytes[i]];
        // A state that would end the marker here is not one the machine can be
        // in: it would have begun a marker in state 0, which a candidate takes.
        states = (moving << 1 | ((states & ~moving) != 0 ? 1u : 0u)) & every_state;
        if ((states & (states - 1)) == 0) {  // one state left: the machine itself goes on
            int matched = __builtin_ctz(states);
            size_t at;
            return run_marker_machine(bytes + i + 1, to - i - 1, matched, at) ? -1 : matched;
        }
    }
    return -1;
}

// How far back from a place the machine is run as a set before it is run
// from the place where its state is known.
constexpr size_t settling_window = 64;

// The bytes' longest period looked for: longer than any near miss, so that
// rows of near misses and of marker bytes repeat within it.
constexpr size_t longest_period = 32;

// Whether bytes[x] == bytes[x + period] for every x in [from, to).
bool repeats(const uint8_t* bytes, size_t from, size_t to, size_t period)
{
    return from >= to || memcmp(bytes + from, bytes + from + period, to - from) == 0;
}

// The first place from which the bytes repeat with `period` up to where they
// are known to (they do from `from` on), no further back than `low`.
#if !PMCONF_SSE2_SEARCH
size_t repeating_from_plain(const uint8_t* bytes, size_t low, size_t from, size_t period)
{
    // Back in large steps while they compare equal, then in small ones.
    static const size_t steps[] = {4096, 64, 1};
    for (size_t step : steps) {
        while (from >= low + step && repeats(bytes, from - step, from, period)) from -= step;
    }
    return from;
}
#endif

#if PMCONF_SSE2_SEARCH
// Back 64 bytes at a time, each compared with the byte a period on.
size_t repeating_from_sse2(const uint8_t* bytes, size_t low, size_t from, size_t period)
{
    while (from - low >= 64) {
        const size_t x = from - 64;
        unsigned differ[4];
        for (size_t k = 0; k < 4; ++k) {
            const uint8_t* at = bytes + x + 16 * k;
            __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)),
                                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + period)));
            differ[k] = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & 0xFFFFu;
        }
        uint64_t mask = static_cast<uint64_t>(differ[0]) | static_cast<uint64_t>(differ[1]) << 16 |
                        static_cast<uint64_t>(differ[2]) << 32 | static_cast<uint64_t>(differ[3]) << 48;
        if (mask != 0) return x + 64 - static_cast<size_t>(__builtin_clzll(mask));
        from = x;
    }
    while (from > low && bytes[from - 1] == bytes[from - 1 + period]) --from;
    return from;
}
#endif

#if PMCONF_AVX2_SEARCH && !defined(PMCONF_NO_AVX512_SEARCH)
// Back 256 bytes at a time, the answers of 64 places in a mask register.
__attribute__((target("avx512bw"))) size_t repeating_from_avx512(const uint8_t* bytes, size_t low, size_t from,
                                                                 size_t period)
{
    while (from - low >= 256) {
        const size_t x = from - 256;
        __mmask64 differ[4];
        for (size_t k = 0; k < 4; ++k) {
            const uint8_t* at = bytes + x + 64 * k;
            differ[k] = _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(at), _mm512_loadu_si512(at + period));
        }
        if ((differ[0] | differ[1] | differ[2] | differ[3]) != 0) {
            for (size_t k = 4; k-- > 0;)
                if (differ[k] != 0) return x + 64 * k + 64 - static_cast<size_t>(__builtin_clzll(differ[k]));
        }
        from = x;
    }
    return repeating_from_sse2(bytes, low, from, period);
}
#endif

#if PMCONF_SSE2_SEARCH
using RepeatSearch = size_t (*)(const uint8_t*, size_t, size_t, size_t);

RepeatSearch choose_repeat_search()
{
#if PMCONF_AVX2_SEARCH && !defined(PMCONF_NO_AVX512_SEARCH)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) return repeating_from_avx512;
#endif
    return repeating_from_sse2;
}

const RepeatSearch repeating_from = choose_repeat_search();
#else
// A plain function: the DOS runtime runs no constructors of the program's
// own globals.
size_t repeating_from(const uint8_t* bytes, size_t low, size_t from, size_t period)
{
    return repeating_from_plain(bytes, low, from, period);
}
#endif

// The machine's state at `to` in bytes that repeat with `period` from `from`
// on, its state at `from` being matched: the state after each whole period is
// a function of the one before, which runs into a cycle within 15 periods.
// False when a period would end the marker (the exact run decides then).
bool state_through_repeats(const uint8_t* bytes, size_t from, size_t to, size_t period, int& matched)
{
    int after_period[database_marker_length];
    for (int s = 0; s < database_marker_length; ++s) {
        int m = s;
        size_t at;
        after_period[s] = run_marker_machine(bytes + from, period, m, at) ? -1 : m;
    }
    const size_t periods = (to - from) / period;
    int first_seen[database_marker_length];
    for (int& f : first_seen) f = -1;
    int m = matched;
    for (size_t k = 0; k < periods; ++k) {
        if (first_seen[m] >= 0) {  // a cycle: the rest of the periods go round it
            size_t cycle = k - static_cast<size_t>(first_seen[m]);
            for (size_t rest = (periods - k) % cycle; rest > 0; --rest) m = after_period[m];
            break;
        }
        first_seen[m] = static_cast<int>(k);
        m = after_period[m];
        if (m < 0) return false;
    }
    size_t at;
    if (run_marker_machine(bytes + from + periods * period, (to - from) % period, m, at)) return false;
    matched = m;
    return true;
}

// The machine's state at bytes[to], its state at bytes[known] being matched,
// when the marker ends nowhere before `to` (no earlier candidate was taken):
// found from the bytes just before `to` where they settle it, else by running
// it from `known`. True when it ends before `to` all the same (at the index
// behind).
bool settled_or_run(const uint8_t* bytes, size_t known, int& matched, size_t to, size_t& at)
{
    if (to - known > settling_window) {
        int settled = settled_state(bytes, to - settling_window, to);
        if (settled >= 0) {
            matched = settled;
            return false;
        }
    }
    bool ended = run_marker_machine(bytes + known, to - known, matched, at);
    at += known;
    return ended;
}

// What the candidate filter saw of a period while it looked for candidates:
// bytes[x] == bytes[x + period] for every x in [clean_from, clean_end) of the
// buffer (none when they are equal).
struct RepeatTrack {
    size_t period = 0;
    size_t clean_from = 0;
    size_t clean_end = 0;
};

// repeating_from(bytes, low, from, period), from what the filter saw where it
// saw that period: only the bytes it could not vouch for are compared again.
size_t repeating_from_tracked(const uint8_t* bytes, size_t low, size_t from, size_t period, const RepeatTrack* track)
{
    if (track == nullptr || track->period != period || track->clean_from < low || track->clean_from > from ||
        track->clean_from >= track->clean_end)
        return repeating_from(bytes, low, from, period);
    if (track->clean_end < from && !repeats(bytes, track->clean_end, from, period))
        return repeating_from(bytes, track->clean_end, from, period);
    return repeating_from(bytes, low, track->clean_from, period);
}

// settled_or_run, but bytes that repeat a short period up to `to` (rows of
// marker bytes or of near misses, which keep the machine's state open for as
// long as they go on) are gone through period by period from where they begin.
// period tells the period they were gone through by (0 for none); track, where
// given, what the filter saw of them.
bool state_at(const uint8_t* bytes, size_t known, int& matched, size_t to, size_t& at, size_t& period,
              const RepeatTrack* track = nullptr)
{
    period = 0;
    if (to - known > settling_window) {
        const size_t window = to - settling_window;
        if (settled_state(bytes, window, to) < 0) {
            for (size_t p = 1; p <= longest_period; ++p) {
                if (!repeats(bytes, window, to - p, p)) continue;
                size_t from = repeating_from_tracked(bytes, known, window, p, track);
                int m = matched;
                if (settled_or_run(bytes, known, m, from, at)) return true;
                if (!state_through_repeats(bytes, from, to, p, m)) break;
                matched = m;
                period = p;
                return false;
            }
        }
    }
    return settled_or_run(bytes, known, matched, to, at);
}

// The fast search looks only at the places where the whole marker stands, found
// by its 'B' (a byte that near misses lack), and asks what state the machine is
// in there: the marker counts when the machine starts it in state 0.
constexpr int filter_index = 11;                        // database_marker[11] == 'B'
constexpr size_t history = database_marker_length - 1;  // kept from block to block
// The room in front of each read for the bytes kept: reads land 16 bytes into
// the block, so that a block aligned 16 bytes before a page reads into the page.
constexpr size_t history_room = 16;
constexpr size_t fast_search_min_block = 4 * database_marker_length;

// The first index from `from` up to `end` at which the 'B' of a marker may
// stand; end when there is none. The bytes from from - 11 to end + 1 are in the
// buffer.
#if PMCONF_SSE2_SEARCH
// Beyond the last full round of places, one place at a time.
size_t next_pair_from(const uint8_t* bytes, size_t from, size_t end)
{
    for (; from < end; ++from)
        if (bytes[from] == marker_byte(filter_index) && bytes[from + 1] == marker_byte(filter_index + 1)) return from;
    return end;
}

// The marker's "B!" tested at 64 places at a time, without a branch on what a
// single byte holds: one pair in 65536 random ones passes.
size_t next_candidate_sse2(const uint8_t* bytes, size_t from, size_t end)
{
    const __m128i want_first = _mm_set1_epi8(static_cast<char>(marker_byte(filter_index)));
    const __m128i want_second = _mm_set1_epi8(static_cast<char>(marker_byte(filter_index + 1)));
    auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    auto pairs = [&](size_t at) {
        return _mm_and_si128(_mm_cmpeq_epi8(load(at), want_first), _mm_cmpeq_epi8(load(at + 1), want_second));
    };
    while (end - from >= 64) {
        __m128i p0 = pairs(from), p1 = pairs(from + 16), p2 = pairs(from + 32), p3 = pairs(from + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(p0, p1), _mm_or_si128(p2, p3))) != 0) {
            uint64_t mask = static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(p0))) |
                            static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(p1))) << 16 |
                            static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(p2))) << 32 |
                            static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(p3))) << 48;
            return from + static_cast<size_t>(__builtin_ctzll(mask));
        }
        from += 64;
    }
    return next_pair_from(bytes, from, end);
}

#if PMCONF_AVX2_SEARCH
// The same test at 128 places at a time.
__attribute__((target("avx2"))) size_t next_candidate_avx2(const uint8_t* bytes, size_t from, size_t end)
{
    const __m256i want_first = _mm256_set1_epi8(static_cast<char>(marker_byte(filter_index)));
    const __m256i want_second = _mm256_set1_epi8(static_cast<char>(marker_byte(filter_index + 1)));
    __m256i p[4];
    while (end - from >= 128) {
        for (size_t k = 0; k < 4; ++k) {
            const uint8_t* at = bytes + from + 32 * k;
            __m256i first = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), want_first);
            __m256i second = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)),
                                               want_second);
            p[k] = _mm256_and_si256(first, second);
        }
        __m256i any = _mm256_or_si256(_mm256_or_si256(p[0], p[1]), _mm256_or_si256(p[2], p[3]));
        if (!_mm256_testz_si256(any, any)) {
            for (size_t k = 0; k < 4; ++k) {
                unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(p[k]));
                if (mask != 0) return from + 32 * k + static_cast<size_t>(__builtin_ctz(mask));
            }
        }
        from += 128;
    }
    return next_candidate_sse2(bytes, from, end);
}
#endif

#if PMCONF_AVX2_SEARCH && !defined(PMCONF_NO_AVX512_SEARCH)
// The same test at 256 places at a time, the answers of 64 places in a mask register.
__attribute__((target("avx512bw"))) size_t next_candidate_avx512(const uint8_t* bytes, size_t from, size_t end)
{
    const __m512i want_first = _mm512_set1_epi8(static_cast<char>(marker_byte(filter_index)));
    const __m512i want_second = _mm512_set1_epi8(static_cast<char>(marker_byte(filter_index + 1)));
    __mmask64 p[4];
    while (end - from >= 256) {
        for (size_t k = 0; k < 4; ++k) {
            const uint8_t* at = bytes + from + 64 * k;
            p[k] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), want_first) &
                   _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 1), want_second);
        }
        if ((p[0] | p[1] | p[2] | p[3]) != 0) {
            for (size_t k = 0; k < 4; ++k)
                if (p[k] != 0) return from + 64 * k + static_cast<size_t>(__builtin_ctzll(p[k]));
        }
        from += 256;
    }
    return next_candidate_avx2(bytes, from, end);
}
#endif

#if PMCONF_AVX2_SEARCH && !defined(PMCONF_NO_AVX512_SEARCH)
// next_candidate_avx512, which also compares each round of places below
// `limit` with the bytes a period on (the bytes of a row that repeats are then
// looked at once, not again when the state is carried through them) and
// extends what track vouches for. A round that repeats the period behind a
// stretch of at least one period that does holds no "B!" (each of its pairs is
// one of those a period before), so that its pairs are not looked at.
__attribute__((target("avx512bw"))) size_t next_candidate_tracking_avx512(const uint8_t* bytes, size_t from, size_t end,
                                                                          size_t limit, RepeatTrack& track)
{
    const __m512i want_first = _mm512_set1_epi8(static_cast<char>(marker_byte(filter_index)));
    const __m512i want_second = _mm512_set1_epi8(static_cast<char>(marker_byte(filter_index + 1)));
    const size_t period = track.period;
    size_t clean_from = track.clean_from;
    size_t clean_end = track.clean_end;
    __mmask64 p[4];
    size_t found = end;
    while (end - from >= 256 && limit >= from + 256) {
        __mmask64 differ = 0;
        for (size_t k = 0; k < 4; ++k) {
            const uint8_t* at = bytes + from + 64 * k;
            differ |= _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(at), _mm512_loadu_si512(at + period));
        }
        const bool continues = clean_end == from && from - clean_from >= period;
        if (differ != 0 || !continues) {
            for (size_t k = 0; k < 4; ++k) {
                const uint8_t* at = bytes + from + 64 * k;
                p[k] = _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at), want_first) &
                       _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(at + 1), want_second);
            }
            if ((p[0] | p[1] | p[2] | p[3]) != 0) {
                for (size_t k = 0; k < 4; ++k) {
                    if (p[k] != 0) {
                        found = from + 64 * k + static_cast<size_t>(__builtin_ctzll(p[k]));
                        break;
                    }
                }
                break;
            }
            if (differ != 0) {
                clean_from = from + 256;
            } else if (clean_end != from) {
                clean_from = from;
            }
        }
        from += 256;
        clean_end = from;
    }
    track.clean_from = clean_from;
    track.clean_end = clean_end;
    return found != end ? found : next_candidate_avx512(bytes, from, end);
}
#endif

using CandidateFilter = size_t (*)(const uint8_t*, size_t, size_t);

CandidateFilter choose_filter()
{
#if PMCONF_AVX2_SEARCH
    __builtin_cpu_init();
#if !defined(PMCONF_NO_AVX512_SEARCH)
    if (__builtin_cpu_supports("avx512bw")) return next_candidate_avx512;
#endif
    if (__builtin_cpu_supports("avx2")) return next_candidate_avx2;
#endif
    return next_candidate_sse2;
}

const CandidateFilter next_candidate = choose_filter();

// The filter that also compares the bytes with those a period on, where the
// processor has one; else none (the carried state compares them itself).
using TrackingFilter = size_t (*)(const uint8_t*, size_t, size_t, size_t, RepeatTrack&);

TrackingFilter choose_tracking_filter()
{
#if PMCONF_AVX2_SEARCH && !defined(PMCONF_NO_AVX512_SEARCH)
    if (next_candidate == next_candidate_avx512) return next_candidate_tracking_avx512;
#endif
    return nullptr;
}

const TrackingFilter next_candidate_tracking = choose_tracking_filter();
#else
// Horspool's skips over the marker's first bytes up to its 'B': for the byte
// that stands where a 'B' would, how far on the next 'B' of a marker can be at
// the nearest (0 for the 'B' itself).
struct SkipTable {
    uint8_t shift[256];
    constexpr SkipTable() : shift()
    {
        for (int c = 0; c < 256; ++c) shift[c] = filter_index + 1;
        for (int k = 0; k < filter_index; ++k) shift[marker_byte(k)] = static_cast<uint8_t>(filter_index - k);
        shift[marker_byte(filter_index)] = 0;
    }
};
constexpr SkipTable skip_table;

// The same for the byte where a marker's last '!' would stand: how far on the
// next marker's last byte can be, 14 for a byte foreign to the marker, 0 for
// a '!', where the place stands still and the byte where the 'B' would stand
// decides. Words, so that the DOS build's loop adds one to its place directly.
constexpr int last_index = database_marker_length - 1;
constexpr size_t behind_filter = last_index - filter_index;  // from the 'B' to the last '!'
struct EndSkipTable {
    uint16_t shift[256];
    constexpr EndSkipTable() : shift()
    {
        for (int c = 0; c < 256; ++c) shift[c] = database_marker_length;
        for (int k = 0; k < last_index; ++k) shift[marker_byte(k)] = static_cast<uint16_t>(last_index - k);
        shift[marker_byte(last_index)] = 0;
    }
};
constexpr EndSkipTable end_skip_table;
constexpr size_t unrolled_steps = 16;

#if __STDC_HOSTED__
// at += by_end[bytes[at]] sixteen times in a row while at < fast_stop and
// bytes[at] is no '!' after them.
size_t skips_to_bang(const uint8_t* bytes, size_t at, size_t fast_stop, const uint16_t* by_end)
{
    while (at < fast_stop) {
#pragma GCC unroll 16
        for (size_t k = 0; k < unrolled_steps; ++k) at += by_end[bytes[at]];
        if (bytes[at] == bang) break;
    }
    return at;
}
#else
// The same loop in 16-bit code, two plain instructions a step where the
// compiler's code takes three with 32-bit operands (dos/binding/marker_skips.asm).
extern "C" size_t marker_skips_to_bang(const uint8_t* bytes, size_t at, size_t fast_stop, const uint16_t* by_end);
size_t skips_to_bang(const uint8_t* bytes, size_t at, size_t fast_stop, const uint16_t* by_end)
{
    return marker_skips_to_bang(bytes, at, fast_stop, by_end);
}
#endif

// One byte looked at in fourteen where the bytes are foreign to the marker:
// the places looked at are those of a marker's last byte. At a '!' the byte
// where the 'B' would stand is one (a candidate) or tells how far on the next
// 'B' can be. Sixteen steps go without a test while they cannot pass the end,
// since a step stands still on a '!'.
size_t next_candidate(const uint8_t* bytes, size_t from, size_t end)
{
    constexpr size_t unrolled_reach = unrolled_steps * database_marker_length;
    const uint16_t* by_end = end_skip_table.shift;
    const uint8_t* by_filter = skip_table.shift;
    const size_t stop = end + behind_filter;  // bytes[end + 1] is the last one looked at
    const size_t fast_stop = stop > unrolled_reach ? stop - unrolled_reach : 0;
    size_t at = from + behind_filter;
    while (at < stop) {
        at = skips_to_bang(bytes, at, fast_stop, by_end);
        if (bytes[at] != bang) {
            at += by_end[bytes[at]];
            continue;
        }
        const size_t b = at - behind_filter;
        if (by_filter[bytes[b]] == 0) return b;
        at = b + by_filter[bytes[b]] + behind_filter;
    }
    return end;
}
#endif

long file_length(FILE* file)
{
    if (fseek(file, 0, SEEK_END) != 0) return -1;
    long length = ftell(file);
    if (fseek(file, 0, SEEK_SET) != 0) return -1;
    return length;
}

}  // namespace

bool search_marker(FILE* file, long length, uint8_t* block, size_t block_size, long& behind_marker)
{
    BlockReader reader(file);
    // The file was just opened: the first block starts at offset 0.
    if (block_size < fast_search_min_block) return search_from(reader, 0, 0, length, block, block_size, behind_marker);

    // The bytes looked at are buffer[0, filled): the ones kept from the block
    // before, directly in front of the ones just read at block + history_room.
    uint8_t* buffer = block + history_room;
    long block_position = 0;  // file offset of buffer[0]
    size_t filled = 0;
    // The machine's state is known at one place in the buffer: the last
    // candidate, or the front of the block, carried over from the one before.
    long known_position = 0;
    int known_matched = 0;
    long next_filter = filter_index;  // first offset not yet looked at for "B!"
    size_t period = 0;                // of the bytes the state was last carried through
    for (;;) {
        // The last bytes of the block stay in front of the next one, so that a
        // marker across the boundary stands whole in the buffer.
        size_t keep = filled < history ? filled : history;
        uint8_t* kept = block + history_room - keep;
        memmove(kept, buffer + filled - keep, keep);
        buffer = kept;
        block_position += static_cast<long>(filled - keep);
        long read_position = block_position + static_cast<long>(keep);
        if (read_position >= length) return false;
        size_t want = block_size - history_room;
        if (length - read_position < static_cast<long>(want)) want = static_cast<size_t>(length - read_position);
        size_t got = reader.read(read_position, block + history_room, want);
        if (got == 0) return false;
        filled = keep + got;

        // A 'B' is looked at once the two bytes behind it are in the buffer.
        const long filter_end = block_position + static_cast<long>(filled) -
                                (database_marker_length - filter_index - 1);
        size_t at;
        // Bytes that repeated a period up to the front before are compared
        // with the bytes a period on as the filter goes (where it can).
        RepeatTrack track;
        track.period = period;
        while (next_filter < filter_end) {
            size_t end = static_cast<size_t>(filter_end - block_position);
            size_t from = static_cast<size_t>(next_filter - block_position);
#if PMCONF_SSE2_SEARCH
            size_t b = next_candidate_tracking != nullptr && period != 0 && filled > period
                           ? next_candidate_tracking(buffer, from, end, filled - period, track)
                           : next_candidate(buffer, from, end);
#else
            size_t b = next_candidate(buffer, from, end);
#endif
            next_filter = block_position + static_cast<long>(b);
            if (b == end) break;
            ++next_filter;
            size_t start = b - filter_index;  // in the buffer, thanks to `history`
            if (memcmp(buffer + start, database_marker, database_marker_length) != 0) continue;

            size_t known = static_cast<size_t>(known_position - block_position);
            int matched = known_matched;
            size_t ignored;
            if (state_at(buffer, known, matched, start, at, ignored, &track)) {
                behind_marker = block_position + static_cast<long>(at);
                return true;
            }
            if (matched == 0) {  // idle at the marker's first byte: it is taken
                behind_marker = block_position + static_cast<long>(start) + database_marker_length;
                return true;
            }
            known_position = block_position + static_cast<long>(start);
            known_matched = matched;
        }

        // The state is carried to the front of what stays for the next block,
        // so that no byte before it is needed again.
        if (filled >= history && block_position + static_cast<long>(filled - history) > known_position) {
            size_t known = static_cast<size_t>(known_position - block_position);
            size_t front = filled - history;
            if (state_at(buffer, known, known_matched, front, at, period, &track)) {
                behind_marker = block_position + static_cast<long>(at);
                return true;
            }
            known_position = block_position + static_cast<long>(front);
        }
    }
}

bool find_database(FILE* file, long& behind_marker)
{
    // The search ends at the file's length: a device or a pipe named as the kernel
    // file has none that can be measured, and holds no database instead of being
    // read for ever.
    long length = file_length(file);
    if (length <= 0) return false;
    // Each read lands at an aligned place: the block begins history_room bytes
    // before it.
    uint8_t* memory = static_cast<uint8_t*>(malloc(read_alignment - 1 + history_room + large_search_block));
    if (memory == nullptr) return search_marker(file, length, small_block, small_search_block, behind_marker);
    const uintptr_t from = reinterpret_cast<uintptr_t>(memory) + history_room;
    const uintptr_t aligned = (from + read_alignment - 1) & ~(read_alignment - 1);
    uint8_t* block = memory + (aligned - from);
    bool found = search_marker(file, length, block, history_room + large_search_block, behind_marker);
    free(memory);
    return found;
}

}  // namespace pmconf
