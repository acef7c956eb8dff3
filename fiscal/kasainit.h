#pragma once

// The fiscal session: every piece of work that needs the fiscal device runs
// inside KASAINIT, which makes the driver the settings name, opens the device,
// checks its clock and any receipt left open, runs the work with the driver,
// and closes and releases the driver afterwards.

#include "dravlink/value.h"
#include "fiscal/fp_driver.h"

#include <functional>
#include <string>

class QWidget;

namespace kelvora::fiscal {

// The work of a session: the parent window and the open driver. The work must
// neither close nor release the driver.
using FpWork = std::function<void(QWidget *oParent, TFpDriver &oFp)>;

// Runs bAction once inside a fiscal session, when the driver was made, the device
// opened, its date is today's and no receipt is left open (or it was paid on
// request). Shows every failure itself; returns when the driver is released.
// Settings read: SysPos:Pos_Driver, Pos_File, Pos_Ip, Pos_Port, Pos_Speed, Pos_Cp_Latin.
void KASAINIT(QWidget *oParent, const FpWork &bAction);

// The driver class a Pos_Driver setting names: "T" followed by the setting
// without leading and trailing blanks.
std::string fpDriverClassName(const dravlink::Value &posDriver);

// The largest difference, in seconds, between the device's clock and the
// computer's that passes without a warning.
inline constexpr int MaxClockDifference = 600;

} // namespace kelvora::fiscal
