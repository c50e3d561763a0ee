/*
 * Holds the process's one settings object, built on first use.
 */
#include "text/FormatSettings.h"

namespace text {

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

} // namespace text
