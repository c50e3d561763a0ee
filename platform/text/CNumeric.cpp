#include "text/CNumeric.h"

#include <langinfo.h>

#include <cstring>
#include <new>

namespace text {

CNumericScope::CNumericScope()
{
    // A C or C.UTF-8 process (or an enclosing scope) already writes "1265.34": nothing to do.
    // nl_langinfo reads the thread's locale.
    if (std::strcmp(nl_langinfo(RADIXCHAR), ".") == 0 && nl_langinfo(THOUSEP)[0] == '\0') return;
    // The thread's locale with the numbers of "C": texts and character classes stay as they were.
    const locale_t base = duplocale(uselocale(locale_t(0)));
    if (base) m_own = newlocale(LC_NUMERIC_MASK, "C", base);
    if (!m_own) {
        if (base) freelocale(base);
        throw std::bad_alloc();
    }
    m_previous = uselocale(m_own);
}

CNumericScope::~CNumericScope()
{
    if (!m_own) return;
    uselocale(m_previous);
    freelocale(m_own);
}

} // namespace text
