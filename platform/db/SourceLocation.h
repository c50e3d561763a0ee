#pragma once
// Where a call was written: the source file and line of the caller, when
// `SourceLocation::current()` stands as a default argument (as std::source_location's does).
// std::source_location is not used: the C++ library of Debian's clang 14 (libstdc++ 12) declares
// it only for a compiler with __builtin_source_location (GCC 12, clang 15), and the fuzz build
// uses that clang. GCC and clang both evaluate __builtin_FILE and __builtin_LINE, as default
// arguments, where the outermost call stands.

namespace db {

class SourceLocation {
public:
    constexpr SourceLocation() noexcept = default;
    static constexpr SourceLocation current(
        const char *file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept
    {
        SourceLocation at;
        at.m_file = file;
        at.m_line = line;
        return at;
    }

    // The file as the compiler was given it (a path relative to the build folder when ccache's
    // CCACHE_BASEDIR rewrote it), "" for a location never taken.
    constexpr const char *file_name() const noexcept { return m_file; }
    constexpr unsigned line() const noexcept { return m_line; }

private:
    const char *m_file = "";
    unsigned m_line = 0;
};

} // namespace db
