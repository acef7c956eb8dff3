#include "fiscal/kasainit.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "fiscal/fp_recovery.h"
#include "platform/prompt.h"
#include "app/appsys.h"
#include "core/text_utils.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace kelvora::fiscal {

using dravlink::Decimal;
using dravlink::Value;

namespace {

using text::CrLf;
const char *const Paznja = "Paznja !";


void warn(const std::string &text)
{
    platform::prompt().message(nullptr, Paznja, text);
}

// Passes every box on to the prompt in use and counts the notices: a clock read
// that gives no date must end the session with a word, and only one.
class CountedPrompt : public platform::Prompt
{
public:
    CountedPrompt() : m_use(*this) {}

    void message(QWidget *owner, const std::string &title, const std::string &text) override
    {
        ++messages;
        m_inner->message(owner, title, text);
    }
    int question(QWidget *owner, const std::string &title, const std::string &text,
                 const std::vector<std::string> &buttons, int sysIcon) override
    {
        return m_inner->question(owner, title, text, buttons, sysIcon);
    }
    std::optional<std::string> openFileName(QWidget *owner, const std::string &title,
                                            const std::vector<platform::FileFilter> &filters) override
    {
        return m_inner->openFileName(owner, title, filters);
    }
    std::optional<std::string> saveFileName(QWidget *owner, const std::string &title,
                                            const std::vector<platform::FileFilter> &filters) override
    {
        return m_inner->saveFileName(owner, title, filters);
    }

    int messages = 0;

private:
    platform::Prompt *m_inner = &platform::prompt();
    platform::ScopedPrompt m_use;
};

// Makes the driver (New, then Create). A failure is shown with its description
// and the operation that failed; nullptr then, and nothing more is sent to it.
std::unique_ptr<TFpDriver> makeDriver()
{
    TTypePtr pos = SysPos();
    const std::string className = fpDriverClassName(pos->get("Pos_Driver"));
    FpArgs args;
    args.cFile = pos->get("Pos_File");
    args.cIp = pos->get("Pos_Ip");
    args.nPort = pos->get("Pos_Port");
    args.nSpeed = pos->get("Pos_Speed");
    args.lCyrillic = !pos->get("Pos_Cp_Latin").toBool();

    std::string description = cp852("Nepostojeća klasa fiskalnog uređaja");
    std::string operation = className;
    if (fpDriverRegistry().contains(className)) {
        try {
            operation = className + ":New";
            std::unique_ptr<TFpDriver> driver = fpDriverRegistry().make(className);
            if (driver) {
                driver->Init(args);
                operation = className + ":Create";
                driver->Create();
                return driver;
            }
            description = cp852("Objekat fiskalnog uređaja nije napravljen");
        } catch (const std::exception &e) {
            description = e.what();
        } catch (...) {
            description = "Nepoznata greska";
        }
    }
    platform::prompt().message(nullptr, "", description + CrLf + operation);
    return nullptr;
}

std::string dateMessage(const FpClock &device, const ComputerTime &pc)
{
    return std::string("Sistemski datum Vaseg fiskalnog uredjaja i racunara se ne uklapaju !") + CrLf + CrLf
           + "Datum u Vasem FP-u " + device.date.toString() + " " + device.time + CrLf
           + "Datum u Vasem PC-u " + pc.date.toString() + " " + pc.time + CrLf + CrLf
           + "Program obustavlja dalji rad dok se ne u usaglase vremena.";
}

std::string timeMessage(const FpClock &device, const ComputerTime &pc)
{
    return std::string("Sistemsko vreme Vaseg fiskalnog uredjaja i racunara se ne uklapaju !") + CrLf
           + "Vreme u Vasem FP-u " + device.time + CrLf
           + "Vreme u Vasem PC-u " + pc.time + CrLf + CrLf
           + "Program nastalja rad na Vasu odgovornost.";
}

// The clock check: false when the device is on another day (or gave no clock);
// a time more than MaxClockDifference seconds away only warns.
bool clockAgrees(TFpDriver &fp)
{
    // One reading serves the question and the comparison, so that a device that
    // answers with the computer's own date and time always passes.
    const ComputerTime pc = computerTime();
    std::optional<FpClock> device;
    int driverBoxes = 0;
    {
        CountedPrompt counted;
        device = fp.Vreme(pc.date, pc.time);
        driverBoxes = counted.messages;
    }
    if (!device) {
        // A device that gave no answer at all has said so through its driver.
        if (!fp.NoAnswer() || driverBoxes == 0)
            warn("Komunikacija sa uredjajem nije moguca !");
        return false;
    }
    if (device->date.isEmpty()) {
        // No date: unless the driver has shown why, the dates cannot agree.
        if (driverBoxes == 0)
            warn(dateMessage(*device, pc));
        return false;
    }
    if (device->date != pc.date) {
        warn(dateMessage(*device, pc));
        return false;
    }
    const Decimal difference = (Decimal(pc.seconds) - STRTOSEC(device->time)).abs();
    if (difference > MaxClockDifference)
        warn(timeMessage(*device, pc));
    return true;
}

// What a receipt cut short left behind is settled before any work: the device's open
// receipt with its recorded payment, the rest offered for printing.
bool receiptsInStep(QWidget *oParent, TFpDriver &fp)
{
    switch (fpRecover(oParent, fp)) {
    case FpRecovery::Done:
        return true;
    case FpRecovery::LeftOpen:
        warn("Zbog nezatvorenog fiskalnog isecka, dalji rad sa programom se obustavlja !");
        return false;
    case FpRecovery::NoAnswer:
        break;
    }
    return false;
}

} // namespace

std::string fpDriverClassName(const Value &posDriver)
{
    return "T" + std::string(trimBlanks(posDriver.toText()));
}

void KASAINIT(QWidget *oParent, const FpWork &bAction)
{
    std::unique_ptr<TFpDriver> fp = makeDriver();
    if (!fp)
        return;

    if (!fp->Open()) {
        warn("Komunikacija sa uredjajem nije moguca !");
        fp->Destroy();
        return;
    }

    if (clockAgrees(*fp) && receiptsInStep(oParent, *fp) && bAction)
        bAction(oParent, *fp);

    fp->Close();
    fp->Destroy();
}

} // namespace kelvora::fiscal
