// The openers of the receipt screens, kept in one unit: the waiter station
// reaches openRacuni by name only (it is built below this module), so the
// review comes into the program together with the tree that the back-office
// menu opens.

#include "documents/receipt_review.h"
#include "documents/receipt_tree.h"

namespace kelvora {

void openRacuni(QWidget *owner)
{
    TRacuni racuni(owner);
    racuni.Create();
    racuni.centerOver();
    racuni.ShowModal();
    racuni.Destroy();
}

void openAdmRacuni(QWidget *owner)
{
    TAdmRacuni screen(owner);
    screen.Create();
    screen.centerOver();
    screen.ShowModal();
    screen.Destroy();
}

} // namespace kelvora
