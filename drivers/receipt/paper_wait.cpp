/*
 * Shows the paper question with no owner window and counts only answer 1, the first button, as
 * yes.
 */
#include "drivers/receipt/paper_wait.h"

#include "platform/prompt.h"

namespace kelvora::drivers {

const char *const PaperOutText = "Nema papira !;;Zamenite papir kako bi prodaja bila moguca !";

bool askForPaper()
{
    return platform::prompt().question(nullptr, "Paznja !", PaperOutText, {"~Papir je zamenjen", "~Odustani"}, 0) == 1;
}

} // namespace kelvora::drivers
