#pragma once

namespace dravlink {

// The library's own version text.
const char *version();

} // namespace dravlink
