#pragma once
// The allocator of the arrays a dataset holds its rows in (DataSet::Rows). An array of 2 MB or
// more is placed on a 2 MB boundary and offered to the kernel for transparent huge pages
// (madvise, which the kernel may decline: the pages then stay small), so that filling it takes a
// page fault every 2 MB instead of every 4 KB. A result of 100,000 rows holds about 18 MB of
// cells and texts, written once into fresh memory: on a virtual machine under load each small
// page's fault cost tens of microseconds, and the faults were most of the query object's time
// over the driver's own fetch (2.2 times it with psqlODBC's block reads, which give no count of
// rows to reserve for; 4,600 faults a read against 10).

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <new>

namespace db::detail {

template<typename T> struct LargeArrays {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    LargeArrays() = default;
    template<typename U> LargeArrays(const LargeArrays<U> &) noexcept { }

    T *allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T) - kHugePage) throw std::bad_array_new_length();
        const std::size_t bytes = n * sizeof(T);
        void *p = nullptr;
        if (bytes >= kHugePage) {
            const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
            p = std::aligned_alloc(kHugePage, rounded);
            if (p) ::madvise(p, rounded, MADV_HUGEPAGE);
        } else {
            p = std::malloc(bytes > 0 ? bytes : 1);
        }
        if (!p) throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, std::size_t) noexcept { std::free(p); }

    friend bool operator==(const LargeArrays &, const LargeArrays &) noexcept { return true; }
};

} // namespace db::detail
