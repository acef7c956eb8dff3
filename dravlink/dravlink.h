#pragma once

// The whole public interface of the database access library.
#include "dravlink/dataset.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "dravlink/host.h"
#include "dravlink/literals.h"
#include "dravlink/pq.h"
#include "dravlink/rowwriters.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"
#include "dravlink/tpgtable.h"
#include "dravlink/tresult.h"
#include "dravlink/typegroup.h"
#include "dravlink/value.h"
