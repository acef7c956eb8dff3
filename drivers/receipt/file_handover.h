#pragma once

// The hand-over of the drivers whose device program takes files from folders: each
// file is written whole into the staging folder, then copied to where the device
// program looks, and the staged copy removed.

#include <string>

namespace kelvora::drivers {

// The program folder (SysApp:Path) + "/Temp".
std::string fpStagingFolder();

// Writes the staged file; false, and nothing left behind, when it cannot be written.
bool fpStage(const std::string &name, const std::string &text);

// Copies the staged file to target, then deletes the staged file whatever the copy
// did; true when the copy arrived whole.
bool fpSendStaged(const std::string &name, const std::string &target);

} // namespace kelvora::drivers
