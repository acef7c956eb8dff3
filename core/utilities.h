#pragma once

// The small text, number and file functions that the whole program uses.

#include "core/file_utils.h"
#include "core/number_utils.h"
#include "core/text_utils.h"
