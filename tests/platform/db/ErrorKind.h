#pragma once
// The kind of the db::Error that a piece of work raises, so a test checks why it failed and not
// only that it did.

#include "db/DbError.h"

#include <optional>

namespace testdb {

// nullopt when the work raises nothing; any other exception passes through.
template<typename Work> std::optional<db::Error::Kind> errorKind(Work &&work)
{
    try {
        work();
    } catch (const db::Error &e) {
        return e.kind();
    }
    return std::nullopt;
}

} // namespace testdb
