/*
 * Binds a class name to a factory lambda that makes a new TFpTest per call.
 */
#include "fiscal/fp_drivers_registry.h"

#include "fiscal/fp_driver.h"
#include "fiscal/fptest.h"

#include <memory>

namespace kelvora::fiscal {

void registerFiscalDrivers()
{
    fpDriverRegistry().add("TFpTest", [] { return std::make_unique<TFpTest>(); });
}

} // namespace kelvora::fiscal
