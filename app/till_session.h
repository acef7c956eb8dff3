#pragma once

// The till this program's database session works as. One live session per till, known to
// the database (funkcije.kasa_zauzmi, a session-level lock on the till): a second process
// of a till, on this station or another, cannot take it while the first lives, and the
// database frees it when the first one's session ends. Taken at start before anything
// fiscal, and again on the new session after every reconnect.

#include <string>

namespace kelvora {

// Takes `till` for the session of oPg (giving up the one held before, if another); false
// when another live session has it or the database did not answer.
bool takeTill(const std::string &till);

// The till the session holds; "" when none.
std::string heldTill();

// True once a reconnect could not take the till back (another process has it now): the
// program does no fiscal work until it is started again. Said to the user when it happens.
bool tillLost();

// The message a refused start or a lost till gives: the till, and the file where a
// station names its own.
std::string tillTakenMessage(const std::string &till, const std::string &stationFile);

} // namespace kelvora
