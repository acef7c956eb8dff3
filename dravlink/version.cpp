/*
 * Supplies the version text as a literal that callers never free.
 */
#include "dravlink/version.h"

namespace dravlink {

const char *version()
{
    return "0.1";
}

} // namespace dravlink
